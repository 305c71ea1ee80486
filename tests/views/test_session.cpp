/*
 * Turns the plain strings a QML test can pass into the binding's types and hands them to the
 * setters inherited from SessionModel, so views react as they would to a real session. Calls to
 * operations take the other path: record() appends them to calls_ and signals the change.
 */
#include "test_session.hpp"

#include <memory>
#include <utility>

namespace tavrin_app::testing {

namespace {

// An unknown name ends the run through qFatal, so a typo in a test cannot pass as some other
// state.
binding::FfiTwoFactorState secondFactor(const QString& name) {
  using State = binding::FfiTwoFactorState;
  if (name == "required") return State::Required{.approvalAvailable = true};
  if (name == "invalid") return State::Invalid{};
  if (name == "notSetUp") return State::NotSetUp{};
  if (name == "approvalPending") return State::ApprovalPending{};
  if (name == "approvalDenied") return State::ApprovalDenied{};
  if (name == "approvalExpired") return State::ApprovalExpired{};
  if (name == "phoneSetupRequired") return State::PhoneSetupRequired{};
  if (name == "totpNotAllowed") return State::TotpNotAllowed{};
  if (name == "throttled") return State::Throttled{};
  qFatal("no second-factor state %s", qPrintable(name));
}

}  // namespace

void TestSession::clearCalls() {
  calls_.clear();
  emit callsChanged();
}

void TestSession::login(const QString& server, const QString& username, const QString& password,
                        const QString& totpCode) {
  record({"login", server, username, password, totpCode});
}

void TestSession::signIn() {
  const auto url =
      serverURL().isEmpty() ? std::string("https://chat.example.com") : serverURL().toStdString();
  setSignedIn(
      binding::FfiUser{.id = 1, .name = "Erika Muster"},
      std::make_shared<const binding::FfiClient>(binding::FfiClient::withToken(url, "token")));
}

void TestSession::setTrouble(bool gestoert, const QString& stoerung) {
  // Any text but "schluesselbund" counts as leitung.
  setVerbindungGestoert(
      gestoert, stoerung == "schluesselbund" ? Stoerung::schluesselbund : Stoerung::leitung);
}

void TestSession::setServerFound(const QString& companyName, const QVariant& logoUrl,
                                 const QString& primaryColour) {
  binding::FfiServerInfo info{};
  info.companyName = companyName.toStdString();
  // QML's undefined arrives as an invalid variant and its null as a null one; both leave the logo
  // unset, while an empty string is passed on.
  if (logoUrl.isValid() && !logoUrl.isNull()) info.logoUrl = logoUrl.toString().toStdString();
  if (!primaryColour.isEmpty()) info.colorsLight.primary = primaryColour.toStdString();
  setServerInfo(std::move(info));
}

void TestSession::setSecondFactor(const QString& name) {
  setZweiterFaktor(name.isEmpty() ? std::nullopt : std::optional(secondFactor(name)));
}

void TestSession::rejectSecondFactor(const QString& name) {
  // The state is set first, so whoever reacts to the attempt already reads the new one.
  setSecondFactor(name);
  raiseZweiterFaktorVersuch();
}

void TestSession::setApproval(const QString& numberText, const QString& codeGrouped,
                              const QString& qr) {
  binding::FfiApproval approval{};
  approval.id = "approval";
  // "07" becomes 7 here while numberText keeps the zero; text that is no number gives 0.
  approval.number = numberText.toUInt();
  approval.numberText = numberText.toStdString();
  approval.code = QString(codeGrouped).remove(' ').toStdString();
  approval.codeGrouped = codeGrouped.toStdString();
  approval.qr = qr.toStdString();
  approval.expiresIn = 120;
  setFreigabe(std::move(approval));
}

void TestSession::record(QVariantList call) {
  // Without the QVariant wrapper, append() would add the list's elements one by one, and calls
  // would lose their boundaries.
  calls_.append(QVariant(std::move(call)));
  emit callsChanged();
}

}  // namespace tavrin_app::testing
#include "moc_test_session.cpp"
