#pragma once
// Where a platform push handler hands its events to the session: a new device
// token, a tapped notification, the application becoming active. The handler
// calls one operation and needs nothing else from the session; the session's
// closures move the work to the main thread themselves.
//
// This desktop has no push token source: nothing ever calls setDeviceToken, so
// the session never registers a token. Activation does reach it (the root view
// reports it), and resets the server's badge counter.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace tavrin_app {

class PushRegistrar {
 public:
  // Any thread; each returns at once.
  void setDeviceToken(const std::string& hex);
  void openConversation(std::int64_t conversationId);
  void becameActive();

  std::optional<std::string> deviceTokenHex() const;

  // A later installation replaces the earlier closure.
  void setOnToken(std::function<void(const std::string&)> onToken);
  void setOnOpenConversation(std::function<void(std::int64_t)> onOpenConversation);
  void setOnBecameActive(std::function<void()> onBecameActive);

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> deviceTokenHex_;
  std::function<void(const std::string&)> onToken_;
  std::function<void(std::int64_t)> onOpenConversation_;
  std::function<void()> onBecameActive_;
};

// The push environment this build belongs to, as the server wants it named.
// Only a signed bundle with a provisioning profile can be a sandbox build;
// this desktop has neither, so it is always "production".
inline constexpr auto kPushEnvironment = "production";
// The push service the token belongs to, told to the server at registration.
inline constexpr auto kPushPlatform = "apns";

}  // namespace tavrin_app
