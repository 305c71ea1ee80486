/*
 * Reads and changes the sign-in area of the server state and defines its JSON form. Each access
 * function enters state.with() and works on SigninData there. Running approvals are handed out as
 * copies, so changing one goes through decide_approval(). Of the whole area only the accounts are
 * named to the state codec.
 */
#include "server/signin_store.hpp"
#include "server/state_codec.hpp"

#include <utility>

namespace tavrin_test {

// The whole account is overwritten, so a factor left unset in `account` is gone afterwards.
void set_signin_account(ServerState& state, std::int64_t user_id, SigninAccount account) {
  state.with(
      [&](StateData& data) { data.area<SigninData>().accounts[user_id] = std::move(account); });
}

std::vector<RunningApproval> running_approvals(ServerState& state) {
  return state.with([](StateData& data) {
    std::vector<RunningApproval> list;
    for (const auto& [id, approval] : data.area<SigninData>().approvals) list.push_back(approval);
    return list;
  });
}

bool decide_approval(ServerState& state, std::string_view approval_id, ApprovalAnswer answer) {
  return state.with([&](StateData& data) {
    auto& approvals = data.area<SigninData>().approvals;
    const auto found = approvals.find(std::string(approval_id));
    if (found == approvals.end()) return false;
    found->second.answer = answer;
    // Drops the polls still due a pending reply, so the decision does not wait for them.
    found->second.pending_polls = 0;
    return true;
  });
}

void set_signin_time(ServerState& state, std::int64_t unix_seconds) {
  state.with([&](StateData& data) { data.area<SigninData>().fixed_time = unix_seconds; });
}

// A string that matches none of these is read as the first entry, Pending.
NLOHMANN_JSON_SERIALIZE_ENUM(ApprovalAnswer, {{ApprovalAnswer::Pending, "pending"},
                                              {ApprovalAnswer::Approved, "approved"},
                                              {ApprovalAnswer::Denied, "denied"},
                                              {ApprovalAnswer::Expired, "expired"}})
TAVRIN_STATE_FIELDS(PhoneApproval, pending_polls, answer)

// The authenticator key is raw bytes.
void to_json(nlohmann::json& j, const SigninAccount& account) {
  // Raw key bytes need not be valid UTF-8, which JSON text requires, hence bytes_to_text(). A
  // missing key becomes null.
  j = {{"password", account.password},
       {"totp_secret",
        account.totp_secret ? nlohmann::json(bytes_to_text(*account.totp_secret)) : nullptr},
       {"backup_codes", account.backup_codes},
       {"phone", account.phone}};
}

void from_json(const nlohmann::json& j, SigninAccount& account) {
  j.at("password").get_to(account.password);
  // Null leaves totp_secret untouched, while a missing field makes at() throw.
  if (const auto& secret = j.at("totp_secret"); !secret.is_null()) {
    account.totp_secret = bytes_from_text(secret.get<std::string>());
  }
  j.at("backup_codes").get_to(account.backup_codes);
  j.at("phone").get_to(account.phone);
}

// Running approvals and failure counters belong to sign-ins in progress.
TAVRIN_STATE_AREA(SigninData, accounts)

}  // namespace tavrin_test
