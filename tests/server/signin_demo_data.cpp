// Sign-in data of the demo set: a password for every demo user, one user with
// an authenticator code and backup codes, one who confirms on the phone (the
// demo "phone" approves on the third poll, as nobody holds a real one). Both
// find a direct chat and a group with other demo users after signing in.
#include <ctime>
#include <initializer_list>
#include <string>

#include "server/conversation_store.hpp"
#include "server/demo_data.hpp"
#include "server/message_store.hpp"
#include "server/signin_store.hpp"
#include "server/totp.hpp"

namespace tavrin_test {
namespace {

// The account stores these bytes as they are, while demo_signin_help() prints them in base32, so
// both have to come from this one constant.
constexpr const char* kDemoTotpKey = "tavrin-demo-totp-key";  // 20 bytes
constexpr const char* kDemoBackupCodes[] = {"40917723", "88301254"};

struct DemoLogin {
  const char* username;
  const char* password;
};

// These names only get a password. seed_demo_signin() looks each of them up and skips a name the
// state does not hold, so the users must have been added before it runs.
constexpr DemoLogin kPasswordOnly[] = {
    {"anna", "anna-demo"},
    {"ben", "ben-demo"},
    {"clara", "clara-demo"},
};

// The id to use afterwards is the one in the user that add_user() returns, not the 0 passed in.
// The account starts with an empty token.
std::int64_t add_demo_user(ServerState& state, const char* username, const char* display_name) {
  return state.add_user({.id = 0, .username = username, .display_name = display_name, .token = ""})
      .id;
}

struct DemoLine {
  std::int64_t author;
  const char* body;
};

// `lines` into the conversation, a few minutes apart, the last one an hour ago.
void write_lines(StateData& data, std::int64_t conversation_id,
                 std::initializer_list<DemoLine> lines) {
  // The start lies one step before the first line, because the loop adds 240 seconds before it
  // writes. With three lines it is now - 4320, which stamps them now - 4080, now - 3840 and now -
  // 3600.
  std::time_t at = std::time(nullptr) - 3600 - static_cast<std::time_t>(lines.size()) * 240;
  for (const auto& line : lines) {
    at += 240;
    data.area<MessageData>().add({.conversation_id = conversation_id,
                                  .user_id = line.author,
                                  .body = line.body,
                                  .created_at = server_time(at)});
  }
}

void seed_second_factor_chats(ServerState& state) {
  state.with([](StateData& data) {
    const User* ben = data.find_user_by_username("ben");
    const User* clara = data.find_user_by_username("clara");
    const User* dora = data.find_user_by_username("dora");
    const User* emil = data.find_user_by_username("emil");
    // One missing user means no chats at all, so dora and emil must have been added before this
    // runs.
    if (!ben || !clara || !dora || !emil) return;
    write_lines(data, find_or_add_direct(data, dora->id, ben->id).id,
                {{ben->id, "Hast du den Code-Generator schon eingerichtet?"},
                 {dora->id, "Ja, die Anmeldung fragt jetzt nach dem Code."}});
    write_lines(data, find_or_add_direct(data, emil->id, clara->id).id,
                {{clara->id, "Kam die Bestätigung auf deinem Telefon an?"},
                 {emil->id, "Ja, ein Tipp und ich war drin."}});
    const auto group = data.area<ConversationData>()
                           .add({.type = "group",
                                 .name = "Sicherheitsrunde",
                                 .description = "Anmeldung mit zweitem Faktor",
                                 .members = {{dora->id, "admin"},
                                             {emil->id, "member"},
                                             {ben->id, "member"},
                                             {clara->id, "member"}}})
                           .id;
    write_lines(data, group,
                {{dora->id, "Willkommen in der Sicherheitsrunde!"},
                 {emil->id, "Bei mir läuft die Freigabe über das Telefon."},
                 {ben->id, "Und die Ersatzcodes liegen gut verwahrt?"}});
  });
}

}  // namespace

// The chats come last because they need the ids of dora and emil, who are added here, while the
// password-only users are expected to be there already.
void seed_demo_signin(ServerState& state) {
  for (const auto& login : kPasswordOnly) {
    // set_signin_account() enters state.with() itself, so the lookup ends first and hands out just
    // the id, with 0 for an unknown name.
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
  // With no authenticator key and no backup codes set, the phone is the only second factor of this
  // account.
  set_signin_account(
      state, add_demo_user(state, "emil", "Emil Hartmann"),
      {.password = "emil-demo",
       .phone = PhoneApproval{.pending_polls = 2, .answer = ApprovalAnswer::Approved}});
  seed_second_factor_chats(state);
}

// Names and passwords of the first group, the key and the backup codes come from the constants
// above. The passwords of dora and emil and the "two polls" are repeated here as text and must be
// changed together with seed_demo_signin().
std::string demo_signin_help() {
  std::string text = "demo sign-ins (--demo):\n";
  for (const auto& login : kPasswordOnly) {
    text += "  " + std::string(login.username) + " / " + login.password + "\n";
  }
  // Authenticator apps take a typed key in base32, not as raw bytes.
  text += "  dora / dora-demo, then a code from an authenticator app with the key " +
          base32(kDemoTotpKey) + "\n";
  text += "       or one of the backup codes " + std::string(kDemoBackupCodes[0]) + ", " +
          kDemoBackupCodes[1] + "\n";
  text += "  emil / emil-demo, confirmed on the (simulated) phone after two polls\n";
  return text;
}

}  // namespace tavrin_test
