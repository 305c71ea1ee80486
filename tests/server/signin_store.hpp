#pragma once
// Sign-in data of the server: passwords, second factors and running phone
// approvals per user, failure counters for throttling, and the controls tests
// use to answer an approval as the phone would.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/server_state.hpp"

namespace tavrin_test {

enum class ApprovalAnswer { Pending, Approved, Denied, Expired };

// How the phone answers an approval of this account when no test decides it.
struct PhoneApproval {
  int pending_polls = 0;  // polls answered "approval_pending" before `answer` applies
  ApprovalAnswer answer = ApprovalAnswer::Pending;
};

struct SigninAccount {
  std::string password;
  std::optional<std::string> totp_secret{};  // raw key bytes
  std::vector<std::string> backup_codes{};   // each one signs in once
  std::optional<PhoneApproval> phone{};      // set: approval on the phone is offered
};

struct RunningApproval {
  std::string id;       // 32 lower-case hexadecimal digits
  std::string code;     // 8 digits
  std::string attempt;  // the sign-in's "approval_client"
  std::uint32_t number = 0;
  std::int64_t user_id = 0;
  int pending_polls = 0;
  ApprovalAnswer answer = ApprovalAnswer::Pending;
};

struct SigninData {
  std::map<std::int64_t, SigninAccount> accounts;    // by user id
  std::map<std::string, RunningApproval> approvals;  // by approval id
  std::map<std::int64_t, int> failed_codes;          // wrong codes in a row, by user id
  std::map<std::string, int> failed_passwords;       // wrong passwords in a row, by user name
  int max_failures = 5;                              // then "throttled" / 429
  std::uint32_t approval_expires_in = 120;           // seconds, as announced
  std::optional<std::int64_t> fixed_time;            // TOTP clock; unset: the system clock
};

// Sets (or replaces) the sign-in data of a user.
void set_signin_account(ServerState& state, std::int64_t user_id, SigninAccount account);
// Approvals started and not yet finished.
std::vector<RunningApproval> running_approvals(ServerState& state);
// Answers a running approval as the phone would; false when there is none.
bool decide_approval(ServerState& state, std::string_view approval_id, ApprovalAnswer answer);
// Pins the TOTP clock to `unix_seconds`.
void set_signin_time(ServerState& state, std::int64_t unix_seconds);

}  // namespace tavrin_test
