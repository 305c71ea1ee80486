/*
 * Turns the REST client's error variant into the boundary's error type by compile-time dispatch on
 * the alternative it holds. to_ffi_error is the outer step; for a two-factor refusal it calls
 * to_ffi_state on the nested login state, which calls to_ffi_approval when that state carries an
 * approval. Both visitors end in a static_assert, so a new alternative in either variant stops the
 * build here instead of passing as the last case.
 */
#include "ffi/api_errors.hpp"

#include <type_traits>
#include <utility>

namespace tavrin_core::ffi {
namespace {

namespace login = tavrin_login_client;

FfiTwoFactorState to_ffi_state(const login::State& state) {
  return std::visit(
      [](const auto& value) -> FfiTwoFactorState {
        using V = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<V, login::Required>) {
          // The one flag is carried over because Required holds data; the states below without a
          // payload map to empty structs.
          return {FfiTwoFactorState::Required{value.approval_available}};
        } else if constexpr (std::is_same_v<V, login::Invalid>) {
          return {FfiTwoFactorState::Invalid{}};
        } else if constexpr (std::is_same_v<V, login::SetupIncomplete>) {
          // The names differ across the boundary: SetupIncomplete becomes NotSetUp, while
          // SetupRequired further down becomes PhoneSetupRequired. Keep the two apart when
          // editing.
          return {FfiTwoFactorState::NotSetUp{}};
        } else if constexpr (std::is_same_v<V, login::ApprovalRequired>) {
          return {FfiTwoFactorState::ApprovalRequired{to_ffi_approval(value.approval)}};
        } else if constexpr (std::is_same_v<V, login::ApprovalPending>) {
          return {FfiTwoFactorState::ApprovalPending{}};
        } else if constexpr (std::is_same_v<V, login::ApprovalDenied>) {
          return {FfiTwoFactorState::ApprovalDenied{}};
        } else if constexpr (std::is_same_v<V, login::ApprovalExpired>) {
          return {FfiTwoFactorState::ApprovalExpired{}};
        } else if constexpr (std::is_same_v<V, login::SetupRequired>) {
          return {FfiTwoFactorState::PhoneSetupRequired{}};
        } else if constexpr (std::is_same_v<V, login::TotpNotAllowed>) {
          return {FfiTwoFactorState::TotpNotAllowed{}};
        } else {
          // The final branch has no test of its own, so this assertion is what proves that only
          // Throttled reaches it.
          static_assert(std::is_same_v<V, login::Throttled>);
          return {FfiTwoFactorState::Throttled{}};
        }
      },
      state);
}

}  // namespace

FfiApproval to_ffi_approval(const login::Approval& approval) {
  // The texts and the poll code come from method calls and are stored as results, so the other
  // side needs no formatting logic. Designated initializers must stay in the order in which
  // FfiApproval declares its fields.
  return FfiApproval{.id = approval.id,
                     .number = approval.number,
                     .number_text = approval.number_text(),
                     .code = approval.code,
                     .code_grouped = approval.code_grouped(),
                     .qr = approval.qr,
                     .expires_in = approval.expires_in,
                     .poll_code = approval.poll_code()};
}

FfiApiError to_ffi_error(net::api_client::ApiError error) {
  namespace api = net::api_client;
  // The error is passed to visit as an rvalue, yet value is a named reference inside the lambda,
  // so each message needs its own std::move to avoid a copy.
  return std::visit(
      [](auto&& value) -> FfiApiError {
        using V = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<V, api::Unauthorized>) {
          return {FfiApiError::Unauthorized{std::move(value.message)}};
        } else if constexpr (std::is_same_v<V, api::TwoFactor>) {
          // The state is only read, through a const reference, while the message is moved out;
          // they are separate members, so neither step disturbs the other.
          return {FfiApiError::TwoFactor{to_ffi_state(value.state), std::move(value.message)}};
        } else if constexpr (std::is_same_v<V, api::Forbidden>) {
          return {FfiApiError::Forbidden{std::move(value.message)}};
        } else if constexpr (std::is_same_v<V, api::NotFound>) {
          return {FfiApiError::NotFound{std::move(value.message)}};
        } else if constexpr (std::is_same_v<V, api::RateLimited>) {
          return {FfiApiError::RateLimited{std::move(value.message)}};
        } else if constexpr (std::is_same_v<V, api::Server>) {
          return {FfiApiError::Server{std::move(value.message)}};
        } else if constexpr (std::is_same_v<V, api::Network>) {
          return {FfiApiError::Network{std::move(value.message)}};
        } else {
          static_assert(std::is_same_v<V, api::Decoding>);
          return {FfiApiError::Decoding{std::move(value.message)}};
        }
      },
      std::move(error));
}

}  // namespace tavrin_core::ffi
