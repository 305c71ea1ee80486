/*
 * Turns a failure into the one sentence the user reads. An exception pointer is rethrown to learn
 * its type; an API error goes on to the overload that picks a text for each case, and a
 * second-factor case without a detail goes on to zweitfaktorText(). istAnmeldungAbgelehnt() uses
 * the same rethrow to answer a yes-or-no question instead.
 */
#include "session/friendly_message.hpp"
#include "tasks/core_text.hpp"
#include "tasks/overloaded.hpp"

#include <optional>
#include <string>
#include <type_traits>

namespace tavrin_app {

namespace {

namespace b = binding;

// A present detail wins even when it is empty: the core already translated it.
QString detailOr(const std::optional<std::string>& detail, const QString& fallback) {
  return detail ? qt(*detail) : fallback;
}

}  // namespace

// There is no catch-all handler, so an error case added to the type stops the build here until it
// gets a text.
QString friendlyMessage(const b::FfiApiError& error) {
  return std::visit(
      Overloaded{
          [](const b::FfiApiError::Unauthorized& e) {
            return detailOr(e.detail,
                            QStringLiteral("Anmeldung fehlgeschlagen. Bitte Zugangsdaten prüfen."));
          },
          [](const b::FfiApiError::TwoFactor& e) {
            // Not detailOr(), whose fallback is worked out before the call: the login texts would
            // then be fetched even when a detail is present.
            return e.detail ? qt(*e.detail) : zweitfaktorText(e.state);
          },
          [](const b::FfiApiError::Forbidden& e) {
            return detailOr(e.detail, QStringLiteral("Kein Zugriff."));
          },
          [](const b::FfiApiError::NotFound& e) {
            return detailOr(e.detail, QStringLiteral("Server/Endpunkt nicht gefunden."));
          },
          [](const b::FfiApiError::RateLimited& e) {
            return detailOr(e.detail, QStringLiteral("Zu viele Versuche. Bitte kurz warten."));
          },
          [](const b::FfiApiError::Server& e) { return qt(e.detail); },
          [](const b::FfiApiError::Network& e) {
            // The detail is not optional here; the German prefix tells the user what sort of
            // failure it belongs to.
            return QStringLiteral("Netzwerkfehler: ") + qt(e.detail);
          },
          [](const b::FfiApiError::Decoding& e) {
            return QStringLiteral("Antwort unlesbar: ") + qt(e.detail);
          },
      },
      error.value());
}

QString friendlyMessage(const std::exception_ptr& error) {
  // Rethrowing a null pointer is undefined behaviour, so no error gives a null text.
  if (!error) return {};
  try {
    std::rethrow_exception(error);
  } catch (const b::FfiApiError& apiError) {
    // Caught ahead of the general handler, which could otherwise take the error and show its
    // what() instead of the chosen sentence.
    return friendlyMessage(apiError);
  } catch (const std::exception& other) {
    return QString::fromUtf8(other.what());
  } catch (...) {
    return QStringLiteral("Unbekannter Fehler");
  }
}

// A fresh copy of the texts each time, not the session's.
QString zweitfaktorText(const b::FfiTwoFactorState& state) {
  // The handlers below return references into this local object, so it must live until qt(text)
  // has read the chosen one.
  const auto texts = b::loginTexts("de");
  const std::string& text =
      std::visit(Overloaded{
                     [&](const b::FfiTwoFactorState::Required&) -> const std::string& {
                       return texts.codeRequired;
                     },
                     [&](const b::FfiTwoFactorState::ApprovalRequired&) -> const std::string& {
                       return texts.numberHint;
                     },
                     [&](const b::FfiTwoFactorState::Invalid&) -> const std::string& {
                       return texts.codeInvalid;
                     },
                     [&](const b::FfiTwoFactorState::NotSetUp&) -> const std::string& {
                       return texts.setupIncomplete;
                     },
                     [&](const b::FfiTwoFactorState::ApprovalPending&) -> const std::string& {
                       return texts.waiting;
                     },
                     [&](const b::FfiTwoFactorState::ApprovalDenied&) -> const std::string& {
                       return texts.denied;
                     },
                     [&](const b::FfiTwoFactorState::ApprovalExpired&) -> const std::string& {
                       return texts.expired;
                     },
                     [&](const b::FfiTwoFactorState::PhoneSetupRequired&) -> const std::string& {
                       return texts.setupRequired;
                     },
                     [&](const b::FfiTwoFactorState::TotpNotAllowed&) -> const std::string& {
                       return texts.totpNotAllowed;
                     },
                     [&](const b::FfiTwoFactorState::Throttled&) -> const std::string& {
                       return texts.throttled;
                     },
                 },
                 state.value());
  return qt(text);
}

// True only for the Unauthorized case; a null pointer, another API error or a foreign exception
// gives false.
bool istAnmeldungAbgelehnt(const std::exception_ptr& error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const b::FfiApiError& apiError) {
    return std::holds_alternative<b::FfiApiError::Unauthorized>(apiError.value());
  } catch (...) {
  }
  // Also reached after the empty handler above, which swallows the foreign exception so that none
  // leaves this function.
  return false;
}

}  // namespace tavrin_app
