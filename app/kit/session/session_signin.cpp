// Sign-in: from a typed server address to a signed-in session, with the
// second factor answered by a code or approved on the phone while the session
// polls the server.
#include <QChar>
#include <chrono>
#include <utility>

#include "session/friendly_message.hpp"
#include "session/keychain.hpp"
#include "session/session_model.hpp"
#include "session/signin_platform.hpp"

namespace tavrin_app {

namespace {

namespace b = binding;

// Spaces and tabs, not line breaks: a code pasted with a trailing newline is
// the server's to refuse.
bool isBlank(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

std::optional<std::string> typedCode(const QString& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  if (begin == end) return std::nullopt;
  return text.sliced(begin, end - begin).toStdString();
}

b::FfiLoginResult signIn(const b::FfiClient& client, const std::string& username,
                         const std::string& password, const std::optional<std::string>& code,
                         const std::string& attempt) {
  return client.login(username, password, kSignInDeviceName, kSignInPlatform, code, attempt);
}

}  // namespace

// One approval being polled: everything the poll needs, fixed when it began.
struct SessionModel::Freigabeabfrage {
  int lauf = 0;
  std::shared_ptr<const b::FfiClient> poller;
  Zugang zugang;
  std::string pollCode;
  std::string attempt;
  TimerSource::Clock::time_point deadline;
  std::chrono::milliseconds interval{};
};

void SessionModel::discover(const QString& input) {
  setErrorMessageValue(std::nullopt);
  setIsWorking(true);
  const std::string base = b::normalizeServerUrl(input.toStdString());
  runCoreTask(
      tasks(), this,
      [base, stops = callStops_] {
        return stops->track(std::make_shared<const b::FfiClient>(base))->discover();
      },
      [base](SessionModel& model, CoreResult<b::FfiServerInfo> result) {
        if (!result.ok()) {
          model.setErrorMessageValue(friendlyMessage(result.error()));
        } else if (result.value().system == "TAVRIN") {
          model.setServerURL(QString::fromStdString(base));
          model.setServerInfo(std::move(result.value()));
        } else {
          model.setErrorMessageValue(QStringLiteral("Kein TAVRIN-Server unter ") +
                                     QString::fromStdString(base) + QStringLiteral(" gefunden."));
        }
        model.setIsWorking(false);
      });
}

void SessionModel::login(const QString& server, const QString& username, const QString& password,
                         const QString& totpCode) {
  anmelden(server, username, password, totpCode);
}

// Every call of one sign-in, polls included, carries the same attempt id.
// Sign-ins are not cancelled: a second one while the first runs simply runs
// beside it.
void SessionModel::anmelden(const QString& server, const QString& username, const QString& password,
                            const QString& totpCode) {
  setErrorMessageValue(std::nullopt);
  setVerbindungGestoert(false, stoerung());
  setIsWorking(true);
  const std::string base = b::normalizeServerUrl(server.toStdString());
  if (!anmeldeVersuch_) anmeldeVersuch_ = b::loginAttemptNew();
  zugang_ = Zugang{base, username.toStdString(), password.toStdString()};
  auto client = callStops_->track(std::make_shared<const b::FfiClient>(base));
  runCoreTask(
      tasks(), this,
      [client, zugang = *zugang_, code = typedCode(totpCode), attempt = *anmeldeVersuch_] {
        return signIn(*client, zugang.username, zugang.password, code, attempt);
      },
      [client, base](SessionModel& model, CoreResult<b::FfiLoginResult> result) {
        if (result.ok()) {
          model.angemeldet(client, QString::fromStdString(base), std::move(result.value()));
        } else {
          model.anmeldungFehlgeschlagen(result.error());
        }
      });
}

void SessionModel::angemeldet(std::shared_ptr<const b::FfiClient> client, const QString& server,
                              b::FfiLoginResult result) {
  // A failed write is not reported: this run works, the next one asks again.
  (void)keychain::set(result.token, tokenKonto(server));
  settings().setValue(kServerKey, server);
  setHatGespeicherteSitzung(true);
  setServerURL(server);
  rememberServer(server);
  setSignedIn(std::move(result.user), std::move(client));
  anmeldungZuruecksetzen();
  setIsWorking(false);
  widerrufeNachholen();
  // A sign-in while another session is up (a server added in the settings)
  // must not leave the old server's connection running for the new client.
  stopLive();
  startLive();
  registerPushTokenIfPossible();
}

void SessionModel::anmeldungFehlgeschlagen(const std::exception_ptr& error) {
  setIsWorking(false);
  try {
    std::rethrow_exception(error);
  } catch (const b::FfiApiError& apiError) {
    if (const auto* twoFactor = apiError.as<b::FfiApiError::TwoFactor>()) {
      zweiterFaktorGefragt(apiError, twoFactor->state);
      return;
    }
  } catch (...) {
  }
  setZweiterFaktor(std::nullopt);
  setErrorMessageValue(friendlyMessage(error));
}

void SessionModel::zweiterFaktorGefragt(const b::FfiApiError& error,
                                        const b::FfiTwoFactorState& state) {
  using State = b::FfiTwoFactorState;
  if (const auto* approval = state.as<State::ApprovalRequired>()) {
    setZweiterFaktor(std::nullopt);
    setHandyMoeglich(true);
    setFreigabeAbgelaufen(false);
    setFreigabe(approval->approval);
    freigabeAbfragen(approval->approval);
    return;
  }
  if (state.as<State::ApprovalDenied>()) {
    anmeldungZuruecksetzen();
    setErrorMessageValue(friendlyMessage(error));
    return;
  }
  if (state.as<State::ApprovalExpired>()) {
    setFreigabeAbgelaufen(true);
    return;
  }
  if (state.as<State::TotpNotAllowed>()) setHandyMoeglich(true);
  // Whether `required` offers the phone is the screen's business; it does not
  // make the phone possible here.
  setFreigabe(std::nullopt);
  setZweiterFaktor(state);
  raiseZweiterFaktorVersuch();
  setErrorMessageValue(friendlyMessage(error));
}

// The first poll goes out one interval after the approval arrived; the local
// deadline lies ten seconds beyond the approval's lifetime.
void SessionModel::freigabeAbfragen(const b::FfiApproval& approval) {
  freigabeTaskAbbrechen();
  if (!zugang_ || !anmeldeVersuch_) return;
  auto abfrage = std::make_shared<Freigabeabfrage>();
  abfrage->lauf = freigabeLauf_;
  abfrage->poller = callStops_->track(std::make_shared<const b::FfiClient>(zugang_->server));
  abfrage->zugang = *zugang_;
  abfrage->pollCode = approval.pollCode;
  abfrage->attempt = *anmeldeVersuch_;
  abfrage->interval = std::chrono::milliseconds(b::loginPollIntervalMs());
  abfrage->deadline = timers().now() + std::chrono::seconds(approval.expiresIn + 10);
  naechsteFreigabeabfrage(std::move(abfrage));
}

void SessionModel::naechsteFreigabeabfrage(std::shared_ptr<const Freigabeabfrage> abfrage) {
  if (abfrage->lauf != freigabeLauf_) return;
  if (timers().now() >= abfrage->deadline) {
    setFreigabeAbgelaufen(true);
    return;
  }
  freigabeTask_ = timers().after(abfrage->interval, [this, abfrage] {
    if (abfrage->lauf != freigabeLauf_) return;
    runCoreTask(
        tasks(), this,
        [abfrage] {
          return signIn(*abfrage->poller, abfrage->zugang.username, abfrage->zugang.password,
                        abfrage->pollCode, abfrage->attempt);
        },
        [abfrage](SessionModel& model, CoreResult<b::FfiLoginResult> result) {
          model.freigabeAntwort(abfrage, std::move(result));
        });
  });
}

void SessionModel::freigabeAntwort(const std::shared_ptr<const Freigabeabfrage>& abfrage,
                                   CoreResult<b::FfiLoginResult> result) {
  // An answer that arrives after a cancellation changes nothing.
  if (abfrage->lauf != freigabeLauf_) return;
  if (result.ok()) {
    setFreigabeBestaetigt(true);
    angemeldet(abfrage->poller, QString::fromStdString(abfrage->zugang.server),
               std::move(result.value()));
    return;
  }
  // Still open, or a network hiccup: keep waiting.
  bool stillOpen = false;
  try {
    std::rethrow_exception(result.error());
  } catch (const b::FfiApiError& error) {
    const auto* twoFactor = error.as<b::FfiApiError::TwoFactor>();
    stillOpen = error.as<b::FfiApiError::Network>() != nullptr ||
                (twoFactor && twoFactor->state.as<b::FfiTwoFactorState::ApprovalPending>());
  } catch (...) {
  }
  if (stillOpen) {
    naechsteFreigabeabfrage(abfrage);
  } else {
    anmeldungFehlgeschlagen(result.error());
  }
}

void SessionModel::freigabeTaskAbbrechen() {
  ++freigabeLauf_;
  freigabeTask_.reset();
}

void SessionModel::freigabeErneuern() {
  if (!zugang_) return;
  freigabeTaskAbbrechen();
  const Zugang zugang = *zugang_;
  anmelden(QString::fromStdString(zugang.server), QString::fromStdString(zugang.username),
           QString::fromStdString(zugang.password), QString());
}

// The attempt id, the credentials and `handyMoeglich` stay, so a code typed
// next continues the same sign-in.
void SessionModel::codeStattHandy() {
  freigabeTaskAbbrechen();
  setFreigabe(std::nullopt);
  setFreigabeAbgelaufen(false);
  setErrorMessageValue(std::nullopt);
  setZweiterFaktor(b::FfiTwoFactorState::Required{true});
}

// Leaves the error text, the working flag and the rejection counter alone.
void SessionModel::anmeldungZuruecksetzen() {
  freigabeTaskAbbrechen();
  setFreigabe(std::nullopt);
  setFreigabeAbgelaufen(false);
  setFreigabeBestaetigt(false);
  setHandyMoeglich(false);
  anmeldeVersuch_.reset();
  zugang_.reset();
  setZweiterFaktor(std::nullopt);
}

}  // namespace tavrin_app
