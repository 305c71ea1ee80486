#pragma once
// The device name and platform the Linux application sends with every sign-in.
// They are the application's arguments to api::login (the core passes them on
// unchanged); the application takes this pair over when it arrives.
#include <string_view>

namespace tavrin_test {

inline constexpr std::string_view kSignInDeviceName = "TAVRIN Messenger Linux";
inline constexpr std::string_view kSignInPlatform = "linux";

}  // namespace tavrin_test
