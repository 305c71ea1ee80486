#include "server/signin_store.hpp"

#include <utility>

namespace tavrin_test {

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
    found->second.pending_polls = 0;
    return true;
  });
}

void set_signin_time(ServerState& state, std::int64_t unix_seconds) {
  state.with([&](StateData& data) { data.area<SigninData>().fixed_time = unix_seconds; });
}

}  // namespace tavrin_test
