#pragma once
// What this desktop says about itself at sign-in and at push registration.
namespace tavrin_app {

inline constexpr auto kSignInDeviceName = "TAVRIN Messenger Linux";
inline constexpr auto kSignInPlatform = "linux";

}  // namespace tavrin_app
