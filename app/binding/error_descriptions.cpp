// The debug texts of the typed errors: module, type and case, then every
// associated value with its label, nested values rendered the same way. They
// are for developers; the application shows its own German texts.
#include <string>
#include <variant>

#include "xbind/app_types.hpp"

namespace tavrin_app::binding {
namespace {

// Quotes and line breaks inside the text are not escaped, so the result is for reading, not for
// parsing.
std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// The bare word nil marks an absent text; a text that happens to be "nil" keeps its quotes, so the
// two can be told apart.
std::string optional(const std::optional<std::string>& text) {
  return text ? quoted(*text) : std::string("nil");
}

std::string approvalText(const FfiApproval& a) {
  return "FfiApproval(id: " + quoted(a.id) + ", number: " + std::to_string(a.number) +
         ", numberText: " + quoted(a.numberText) + ", code: " + quoted(a.code) +
         ", codeGrouped: " + quoted(a.codeGrouped) + ", qr: " + quoted(a.qr) +
         ", expiresIn: " + std::to_string(a.expiresIn) + ", pollCode: " + quoted(a.pollCode) + ")";
}

std::string stateText(const FfiTwoFactorState& state) {
  // Indexed by the variant's position, so the names must stay in the order of its alternatives. A
  // new or moved alternative needs the same change here, or states get the wrong name or read past
  // the table.
  constexpr const char* kNames[] = {
      "required",        "invalid",        "notSetUp",        "approvalRequired",
      "approvalPending", "approvalDenied", "approvalExpired", "phoneSetupRequired",
      "totpNotAllowed",  "throttled"};
  std::string text = std::string("FfiTwoFactorState.") + kNames[state.value().index()];
  // Only the two alternatives tested here add their values, as in
  // "FfiTwoFactorState.required(approvalAvailable: true)". Other states keep the bare name.
  if (const auto* required = std::get_if<FfiTwoFactorState::Required>(&state.value())) {
    text += std::string("(approvalAvailable: ") + (required->approvalAvailable ? "true" : "false") +
            ")";
  } else if (const auto* started =
                 std::get_if<FfiTwoFactorState::ApprovalRequired>(&state.value())) {
    text += "(approval: " + approvalText(started->approval) + ")";
  }
  return text;
}

}  // namespace

std::string describe(const FfiApiError& error) {
  // Bound to the order of the error's alternatives in the same way as the table in stateText.
  constexpr const char* kNames[] = {"Unauthorized", "TwoFactor", "Forbidden", "NotFound",
                                    "RateLimited",  "Server",    "Network",   "Decoding"};
  const std::string prefix = std::string("TavrinCore.FfiApiError.") + kNames[error.value().index()];
  return std::visit(
      [&](const auto& held) -> std::string {
        // Must be tested first: an alternative with both a state and an optional detail would also
        // match the next branch and lose its state. The choice is made at compile time for each
        // alternative.
        if constexpr (requires { held.state; }) {
          return prefix + "(state: " + stateText(held.state) +
                 ", detail: " + optional(held.detail) + ")";
        } else if constexpr (requires { held.detail.has_value(); }) {
          return prefix + "(detail: " + optional(held.detail) + ")";
        } else {
          // Reached by alternatives whose detail is a plain string, which has no has_value. One
          // without a detail member would not compile here, so a new shape needs its own branch.
          return prefix + "(detail: " + quoted(held.detail) + ")";
        }
      },
      error.value());
}

std::string describe(const FfiE2eError& error) {
  constexpr const char* kNames[] = {"InvalidPickleKey",   "UnpickleFailed", "InvalidBase64",
                                    "InvalidIdentityKey", "InvalidOtk",     "InvalidMessage",
                                    "DecryptFailed"};
  std::string text = std::string("TavrinCore.FfiE2eError.") + kNames[error.value().index()];
  // DecryptFailed is the one case rendered with a value; the others end after the case name.
  if (const auto* failed = std::get_if<FfiE2eError::DecryptFailed>(&error.value())) {
    text += "(reason: " + quoted(failed->reason) + ")";
  }
  return text;
}

std::string describe(const FfiCryptoError& error) {
  constexpr const char* kNames[] = {"InvalidPrivateKey", "InvalidPeerKey", "InvalidPayload",
                                    "EncryptFailed", "DecryptFailed"};
  // Gives type and case only, for example "TavrinCore.FfiCryptoError.InvalidPrivateKey" for index
  // 0.
  return std::string("TavrinCore.FfiCryptoError.") + kNames[error.value().index()];
}

}  // namespace tavrin_app::binding
