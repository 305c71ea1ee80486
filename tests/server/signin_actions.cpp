// messenger-external/auth_login as the real server runs it: password, then the
// second factor (authenticator code, backup code or approval on the phone),
// with throttling; a successful sign-in issues a token of its own.
#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "server/account_store.hpp"
#include "server/action_values.hpp"
#include "server/default_handlers.hpp"
#include "server/signin_store.hpp"
#include "server/totp.hpp"

namespace tavrin_test {
namespace signin_actions {
namespace {

using nlohmann::json;

constexpr const char* kMissingCredentials = "Username and password required.";
constexpr const char* kThrottledPasswords =
    "Too many login attempts. Please try again in one minute.";
constexpr const char* kInvalidCredentials = "Invalid credentials.";
constexpr const char* kCodeRequired = "Two-factor code required.";
constexpr const char* kCodeInvalid = "Invalid two-factor code.";
constexpr std::string_view kPollPrefix = "APR";

std::string random_bytes(std::size_t count) {
  std::string bytes(count, '\0');
  // RAND_bytes reports success only with 1; otherwise this throws, so no token or code is made
  // from the zero-filled buffer.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1) {
    throw std::runtime_error("no random bytes");
  }
  return bytes;
}

std::string random_hex(std::size_t bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (const char c : random_bytes(bytes)) {
    // Each byte gives two digits, high half first: 0xAF becomes "af", and 16 bytes give 32
    // characters. Without the cast a signed char could be negative and index outside the table.
    text += kHex[static_cast<unsigned char>(c) >> 4];
    text += kHex[static_cast<unsigned char>(c) & 0x0f];
  }
  return text;
}

std::string random_digits(std::size_t count) {
  std::string text;
  // The last decimal digit of each byte's value is kept, so a byte of 137 gives '7'.
  for (const char c : random_bytes(count))
    text += static_cast<char>('0' + static_cast<unsigned char>(c) % 10);
  return text;
}

ActionResult refused(const char* text, json state) {
  return ActionResult::error(401, text, std::move(state));
}

ActionResult state_answer(const char* wire_state) {
  // The string_view makes this compare text; two plain char pointers would compare addresses.
  // States other than "invalid" carry the code-required message.
  return refused(wire_state == std::string_view("invalid") ? kCodeInvalid : kCodeRequired,
                 {{"requires_2fa", true}, {"totp_state", wire_state}});
}

// What the signing-in device calls itself; each sign-in is a device of its own.
struct SigningDevice {
  std::optional<std::string> name;
  std::optional<std::string> platform;
};

// Every successful path ends here, whether password alone, typed code or phone approval. The new
// token joins the user's earlier ones without replacing them, and the user's count of wrong codes
// is cleared.
ActionResult signed_in(StateData& data, const User& user, const SigningDevice& device) {
  std::string token = "signin-" + random_hex(16);
  data.session_tokens[token] = user.id;
  add_device(data, user.id, token, device.name, device.platform);
  data.area<SigninData>().failed_codes.erase(user.id);
  // The token is moved only now, after the session map and the device entry have used it.
  return ActionResult::ok({{"token", std::move(token)}, {"user", user_json(user)}});
}

std::int64_t now_seconds(const SigninData& signin) {
  if (signin.fixed_time) return *signin.fixed_time;
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool has_second_factor(const SigninAccount& account) {
  return account.totp_secret || !account.backup_codes.empty() || account.phone;
}

// An approval poll ("APR" + approval id) of this user's sign-in attempt.
ActionResult poll_approval(StateData& data, const User& user, std::string_view approval_id,
                           const std::optional<std::string>& attempt, const SigningDevice& device) {
  auto& approvals = data.area<SigninData>().approvals;
  const auto found = approvals.find(std::string(approval_id));
  // An unknown id, another user's approval and a different attempt get the same answer, so the
  // caller cannot tell them apart. A missing attempt is compared as an empty string.
  if (found == approvals.end() || found->second.user_id != user.id ||
      found->second.attempt != attempt.value_or("")) {
    return state_answer("approval_expired");
  }
  RunningApproval& approval = found->second;
  // Holds the answer back for a set number of polls: with 2, the first two report pending and the
  // third reaches the answer.
  if (approval.pending_polls > 0) {
    --approval.pending_polls;
    return state_answer("approval_pending");
  }
  // Copied out because the erase below destroys the element that approval refers to. A pending
  // approval stays in the map for later polls; a settled one is removed and answers only once.
  const ApprovalAnswer answer = approval.answer;
  if (answer == ApprovalAnswer::Pending) return state_answer("approval_pending");
  approvals.erase(found);
  switch (answer) {
    case ApprovalAnswer::Approved: return signed_in(data, user, device);
    case ApprovalAnswer::Denied: return state_answer("approval_denied");
    default: return state_answer("approval_expired");
  }
}

ActionResult start_approval(StateData& data, const User& user, const PhoneApproval& phone,
                            const std::string& attempt) {
  auto& signin = data.area<SigninData>();
  // The number comes from two random digits read as an integer, so it ranges from 0 to 99 and "07"
  // becomes 7.
  RunningApproval approval{.id = random_hex(16),
                           .code = random_digits(8),
                           .attempt = attempt,
                           .number = static_cast<std::uint32_t>(std::stoi(random_digits(2))),
                           .user_id = user.id,
                           .pending_polls = phone.pending_polls,
                           .answer = phone.answer};
  // Built before the approval is moved into the map, since its strings must not be read after
  // that.
  const json details = {
      {"requires_2fa", true},
      {"totp_state", "approval_required"},
      {"approval",
       {{"id", approval.id},
        {"number", approval.number},
        {"code", approval.code},
        {"qr", "tavrin-vouch://approve?id=" + approval.id + "&code=" + approval.code},
        {"expires_in", signin.approval_expires_in}}}};
  signin.approvals[approval.id] = std::move(approval);
  return refused(kCodeRequired, details);
}

// A typed code: the authenticator's current code or an unused backup code.
ActionResult check_code(StateData& data, const User& user, SigninAccount& account,
                        const std::string& code, const SigningDevice& device) {
  auto& signin = data.area<SigninData>();
  // Refers to the stored counter, created at 0 on first use. signed_in erases that entry, so the
  // successful paths must return without touching it again.
  int& failures = signin.failed_codes[user.id];
  // Tested before the code itself, so once the limit is reached even a correct code is refused.
  if (failures >= signin.max_failures) return state_answer("throttled");
  if (account.totp_secret && totp_matches(*account.totp_secret, now_seconds(signin), code)) {
    return signed_in(data, user, device);
  }
  auto& backups = account.backup_codes;
  if (const auto backup = std::find(backups.begin(), backups.end(), code);
      backup != backups.end()) {
    // A backup code works once. The account is a reference into the stored data, so the removal
    // lasts beyond this request.
    backups.erase(backup);
    return signed_in(data, user, device);
  }
  ++failures;
  // The attempt that reaches the limit already reports it: with a limit of 3, two wrong codes
  // answer "invalid" and the third "throttled".
  return state_answer(failures >= signin.max_failures ? "throttled" : "invalid");
}

ActionResult sign_in(StateData& data, const std::string& username, const std::string& password,
                     const std::optional<std::string>& code,
                     const std::optional<std::string>& attempt, const SigningDevice& device) {
  auto& signin = data.area<SigninData>();
  // Counted by the typed username, whether or not such a user exists, so unknown names are
  // throttled like known ones.
  int& password_failures = signin.failed_passwords[username];
  if (password_failures >= signin.max_failures) {
    return ActionResult::error(429, kThrottledPasswords);
  }
  const User* user = data.find_user_by_username(username);
  // end() also stands for an unknown user, so a wrong name, a user without an account and a wrong
  // password share one branch and one answer.
  const auto account = user ? signin.accounts.find(user->id) : signin.accounts.end();
  if (account == signin.accounts.end() || account->second.password != password) {
    ++password_failures;
    return ActionResult::error(401, kInvalidCredentials);
  }
  // A correct password clears its failures even if the second factor then fails; wrong codes have
  // a counter of their own. password_failures refers to the erased entry and must not be used
  // below.
  signin.failed_passwords.erase(username);
  if (!has_second_factor(account->second)) return signed_in(data, *user, device);

  // Without a phone on the account, a code with this prefix is checked like any typed code.
  if (code && code->starts_with(kPollPrefix) && account->second.phone) {
    return poll_approval(data, *user, std::string_view(*code).substr(kPollPrefix.size()), attempt,
                         device);
  }
  if (code) return check_code(data, *user, account->second, *code, device);
  // An approval starts only when the device names its attempt, which later polls must repeat.
  // Otherwise the answer just says whether approval is available.
  if (account->second.phone && attempt) {
    return start_approval(data, *user, *account->second.phone, *attempt);
  }
  return refused(kCodeRequired, {{"requires_2fa", true},
                                 {"totp_state", "required"},
                                 {"approval_available", account->second.phone.has_value()}});
}

}  // namespace
}  // namespace signin_actions

void register_signin_actions(ActionRegistry& actions) {
  using namespace signin_actions;
  actions.add("messenger-external", "auth_login",
              {false, [](ActionContext& context) {
                 const auto username = body_text(context, "username");
                 const auto password = body_text(context, "password");
                 if (!username || !password || username->empty() || password->empty()) {
                   return ActionResult::error(400, kMissingCredentials);
                 }
                 const auto code = body_text(context, "totp_code");
                 const auto attempt = body_text(context, "approval_client");
                 const SigningDevice device{body_text(context, "device_name"),
                                            body_text(context, "platform")};
                 // The whole sign-in runs under one lock, so simultaneous requests cannot spend
                 // the same backup code twice or pass the failure limit together.
                 return context.state.with([&](StateData& data) {
                   return sign_in(data, *username, *password, code, attempt, device);
                 });
               }});
}

}  // namespace tavrin_test
