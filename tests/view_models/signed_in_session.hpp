#pragma once
// A session that is signed in without the sign-in flow: a client with the
// given token for the stand-in server and the user it belongs to, plus a live
// connection driven the way the session drives its own.
#include <memory>
#include <string>

#include "session/session_model.hpp"
#include "session/ws_bridge.hpp"
#include "xbind/app_proxies.hpp"

namespace tavrin_test::support {

class SignedInSession : public tavrin_app::SessionModel {
 public:
  SignedInSession(const std::string& baseUrl, const std::string& token) {
    signInHere(baseUrl, token);
  }

  // A new session of the same session object, as a sign-in makes one.
  void signInHere(const std::string& baseUrl, const std::string& token) {
    auto client = std::make_shared<const tavrin_app::binding::FfiClient>(
        tavrin_app::binding::FfiClient::withToken(baseUrl, token));
    setSignedIn(client->me(), client);
  }
  ~SignedInSession() override { stopLive(); }

  // Signed out on this device, as sign-out leaves the session.
  void signOutHere() { setSignedIn(std::nullopt, nullptr); }

  // Connects to the live endpoint; its events reach chatEvents.
  void startLive(const std::string& liveUrl, const std::string& token) {
    stopLive();
    socket_ = std::make_unique<tavrin_app::binding::FfiWebSocket>(liveUrl, token);
    socket_->start(newBridge());
  }
  void stopLive() {
    if (!socket_) return;
    socket_->stop();
    socket_.reset();
    raiseWsGeneration();
  }

 private:
  std::unique_ptr<tavrin_app::binding::FfiWebSocket> socket_;
};

}  // namespace tavrin_test::support
