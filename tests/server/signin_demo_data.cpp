// Sign-in data of the demo set: a password for every demo user, one user with
// an authenticator code and backup codes, one who confirms on the phone (the
// demo "phone" approves on the third poll, as nobody holds a real one).
#include <string>

#include "server/demo_data.hpp"
#include "server/signin_store.hpp"
#include "server/totp.hpp"

namespace tavrin_test {
namespace {

constexpr const char* kDemoTotpKey = "tavrin-demo-totp-key";  // 20 bytes
constexpr const char* kDemoBackupCodes[] = {"40917723", "88301254"};

struct DemoLogin {
  const char* username;
  const char* password;
};

constexpr DemoLogin kPasswordOnly[] = {
    {"anna", "anna-demo"},
    {"ben", "ben-demo"},
    {"clara", "clara-demo"},
};

std::int64_t add_demo_user(ServerState& state, const char* username, const char* display_name) {
  return state.add_user({.id = 0, .username = username, .display_name = display_name, .token = ""})
      .id;
}

}  // namespace

void seed_demo_signin(ServerState& state) {
  for (const auto& login : kPasswordOnly) {
    const auto user = state.with([&](StateData& data) -> std::int64_t {
      const User* found = data.find_user_by_username(login.username);
      return found ? found->id : 0;
    });
    if (user != 0) set_signin_account(state, user, {.password = login.password});
  }
  set_signin_account(state, add_demo_user(state, "dora", "Dora Fischer"),
                     {.password = "dora-demo",
                      .totp_secret = kDemoTotpKey,
                      .backup_codes = {std::begin(kDemoBackupCodes), std::end(kDemoBackupCodes)}});
  set_signin_account(
      state, add_demo_user(state, "emil", "Emil Hartmann"),
      {.password = "emil-demo",
       .phone = PhoneApproval{.pending_polls = 2, .answer = ApprovalAnswer::Approved}});
}

std::string demo_signin_help() {
  std::string text = "demo sign-ins (--demo):\n";
  for (const auto& login : kPasswordOnly) {
    text += "  " + std::string(login.username) + " / " + login.password + "\n";
  }
  text += "  dora / dora-demo, then a code from an authenticator app with the key " +
          base32(kDemoTotpKey) + "\n";
  text += "       or one of the backup codes " + std::string(kDemoBackupCodes[0]) + ", " +
          kDemoBackupCodes[1] + "\n";
  text += "  emil / emil-demo, confirmed on the (simulated) phone after two polls\n";
  return text;
}

}  // namespace tavrin_test
