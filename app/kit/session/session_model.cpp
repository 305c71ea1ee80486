/*
 * Holds the session's state, reshapes it into the plain texts, flags and maps that QML reads, and
 * signals changes to it. Most setters pass through one helper that compares, stores and then
 * signals, so setting an equal value stays silent. The getters build their maps afresh from the
 * stored core values. A live connection reports through a bridge whose closures carry the
 * generation they were made in and are checked against the current one on the main thread. At the
 * end the network calls are stopped first and the pools waited for after.
 */
#include "session/session_model.hpp"

#include <QThread>
#include <array>
#include <utility>
#include <variant>

#include "secure/e2e_krypto_stand.hpp"
#include "session/ws_bridge.hpp"
#include "shell/owner_check.hpp"
#include "shell/platform_color.hpp"
#include "tasks/core_task.hpp"
#include "tasks/core_text.hpp"

namespace tavrin_app {

namespace {

std::optional<QString> qtOptional(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return qt(*text);
}

// The keys are what QML looks up in `anmeldeTexte`; a key renamed here alone reads as undefined
// there.
QVariantMap textsMap(const binding::FfiLoginTexts& texts) {
  return {{"title", qt(texts.title)},
          {"numberHint", qt(texts.numberHint)},
          {"waiting", qt(texts.waiting)},
          {"approved", qt(texts.approved)},
          {"otherWays", qt(texts.otherWays)},
          {"qrHint", qt(texts.qrHint)},
          {"renew", qt(texts.renew)},
          {"useCode", qt(texts.useCode)},
          {"usePhone", qt(texts.usePhone)},
          {"codeField", qt(texts.codeField)},
          {"codeHint", qt(texts.codeHint)},
          {"cancel", qt(texts.cancel)},
          {"denied", qt(texts.denied)},
          {"expired", qt(texts.expired)},
          {"codeRequired", qt(texts.codeRequired)},
          {"codeInvalid", qt(texts.codeInvalid)},
          {"setupRequired", qt(texts.setupRequired)},
          {"setupIncomplete", qt(texts.setupIncomplete)},
          {"totpNotAllowed", qt(texts.totpNotAllowed)},
          {"throttled", qt(texts.throttled)}};
}

// `T` is deduced from the field and from the value, so both need the very same type: an optional
// field takes an optional, not the bare value.
template <class T>
void assignIfChanged(T& field, T value, SessionModel* model, void (SessionModel::*changed)()) {
  if (field == value) return;
  // Stored before the signal, because handlers read the property back through its getter while the
  // signal runs.
  field = std::move(value);
  emit(model->*changed)();
}

}  // namespace

// Loads the stored settings but restores no session; that takes a call of restoreSession. The key
// register is built here, where its type is complete, as the header only declares it.
SessionModel::SessionModel(QObject* parent, Start start)
    : QObject(parent), e2eKryptoRegister_(std::make_unique<e2e::KryptoRegister>()) {
  wartetAufErstesBild_ = start == Start::nachErstemBild;
  // Written straight into the fields: the setters would store the same values again, and nothing
  // can be connected to the signals yet.
  const auto stored = readStoredSettings(settings_);
  appearance_ = stored.appearance;
  biometricEnabled_ = stored.biometricEnabled;
  serverURL_ = stored.serverURL;
  servers_ = stored.servers;
  attachPush();
  // Set before the first revocation runs, since a pool applies its priority only to threads it
  // starts afterwards.
  widerrufsTasks_.setThreadPriority(QThread::LowPriority);
  // Sign-outs left over from the last run.
  if (!wartetAufErstesBild_) widerrufeNachholen();
}

// Running calls hold the session only weakly; wait for them so that none
// outlives the client handles it borrowed. Their network calls end first.
SessionModel::~SessionModel() {
  // waitForDone has no time limit here, so a call still blocked on the network would hold up the
  // quit. Waiting in the body also means the workers finish while all members still exist.
  anrufeBeenden();
  tasks_.waitForDone();
  widerrufsTasks_.waitForDone();
}

// `client_` is null while signed out; calls that do not belong to it are reached through
// `callStops_`. User and client stay set, so isLoggedIn does not change.
void SessionModel::anrufeBeenden() {
  if (client_) client_->stopCalls();
  callStops_->stopAll();
}

// Depends on the user alone, so it can be filled while isLoggedIn is false for want of a client.
// Missing optional fields become undefined in QML, not empty texts.
QVariantMap SessionModel::userMap() const {
  if (!user_) return {};
  return {{"id", QVariant::fromValue(user_->id)},
          {"name", qt(user_->name)},
          {"email", user_->email ? qt(*user_->email) : QVariant()},
          {"avatar", user_->avatar ? qt(*user_->avatar) : QVariant()},
          {"statusText", user_->statusText ? qt(*user_->statusText) : QVariant()}};
}

bool SessionModel::biometricAvailable() const { return owner_check::available(); }

// `stoerung_` starts as `leitung`, so this text means something only while verbindungGestoert is
// true.
QString SessionModel::stoerungRaw() const {
  return stoerung_ == Stoerung::schluesselbund ? QStringLiteral("schluesselbund")
                                               : QStringLiteral("leitung");
}

QString SessionModel::brandName() const {
  if (serverInfo_ && !serverInfo_->companyName.empty()) return qt(serverInfo_->companyName);
  return QStringLiteral("TAVRIN Messenger");
}

// The dark palette only when the stored choice is dark: "system" always takes
// the light one, whatever the desktop shows.
std::optional<QColor> SessionModel::accentColorValue() const {
  if (!serverInfo_) return std::nullopt;
  const auto& palette =
      appearance_ == AppAppearance::dark ? serverInfo_->colorsDark : serverInfo_->colorsLight;
  // A dark palette without a usable primary colour falls back to the light one; only if that gives
  // none either is there no accent colour.
  if (auto color = colorFromHex(qtOptional(palette.primary))) return color;
  return colorFromHex(qtOptional(serverInfo_->colorsLight.primary));
}

// Fills the cache from a const method without a lock, so it belongs on the main thread. The
// reference points into the session and must not outlive it.
const binding::FfiLoginTexts& SessionModel::anmeldeTexte() const {
  if (!anmeldeTexte_) anmeldeTexte_ = binding::loginTexts("de");
  return *anmeldeTexte_;
}

QVariantMap SessionModel::anmeldeTexteMap() const { return textsMap(anmeldeTexte()); }

QString SessionModel::zweiterFaktorArt() const {
  if (!zweiterFaktor_) return {};
  // Ordered like the alternatives of the core's variant: index 0 gives "required", index 4
  // "approvalPending".
  static constexpr std::array kNames{
      "required",        "invalid",        "notSetUp",        "approvalRequired",
      "approvalPending", "approvalDenied", "approvalExpired", "phoneSetupRequired",
      "totpNotAllowed",  "throttled"};
  // Catches an alternative added or removed, but not two that swapped places; the order has to be
  // compared by hand.
  static_assert(kNames.size() == std::variant_size_v<binding::FfiTwoFactorState::Value>);
  return QString::fromLatin1(kNames.at(zweiterFaktor_->value().index()));
}

// `expiresIn` is passed on as the core delivered it; nothing here counts it down.
QVariantMap SessionModel::freigabeMap() const {
  if (!freigabe_) return {};
  return {{"id", qt(freigabe_->id)},
          {"number", freigabe_->number},
          {"numberText", qt(freigabe_->numberText)},
          {"code", qt(freigabe_->code)},
          {"codeGrouped", qt(freigabe_->codeGrouped)},
          {"qr", qt(freigabe_->qr)},
          {"expiresIn", freigabe_->expiresIn}};
}

// Id 0 would still be a request; only the empty optional becomes undefined.
QVariant SessionModel::openConversationRequestValue() const {
  if (!openConversationRequest_) return {};
  return QVariant::fromValue(*openConversationRequest_);
}

QVariantMap SessionModel::serverInfoMap() const {
  if (!serverInfo_) return {};
  return {{"companyName", qt(serverInfo_->companyName)},
          {"logoUrl", serverInfo_->logoUrl ? qt(*serverInfo_->logoUrl) : QVariant()}};
}

void SessionModel::setAppearance(AppAppearance appearance) {
  if (appearance_ == appearance) return;
  appearance_ = appearance;
  storeAppearance(settings_, appearance);
  emit appearanceChanged();
  emit serverInfoChanged();  // the accent colour follows the palette
}

// An unknown text is ignored: the choice stays and no signal is sent.
void SessionModel::setAppearanceRaw(const QString& raw) {
  if (auto appearance = appearanceFromRaw(raw)) setAppearance(*appearance);
}

void SessionModel::setBiometricEnabled(bool enabled) {
  if (biometricEnabled_ == enabled) return;
  biometricEnabled_ = enabled;
  storeBiometric(settings_, enabled);
  emit biometricEnabledChanged();
}

void SessionModel::setUser(std::optional<binding::FfiUser> user) {
  assignIfChanged(user_, std::move(user), this, &SessionModel::signedInChanged);
}

// Asking for conversation 42 twice signals once. The request has to be cleared in between for the
// second one to be noticed.
void SessionModel::setOpenConversationRequest(std::optional<std::int64_t> conversationId) {
  assignIfChanged(openConversationRequest_, conversationId, this,
                  &SessionModel::openConversationRequestChanged);
}

// An empty text still counts as a message and makes hasErrorMessage true; clearErrorMessage is
// what removes it.
void SessionModel::setErrorMessage(const QString& text) { setErrorMessageValue(text); }

void SessionModel::setErrorMessageValue(std::optional<QString> text) {
  assignIfChanged(errorMessage_, std::move(text), this, &SessionModel::errorMessageChanged);
}

void SessionModel::setZweiterFaktor(std::optional<binding::FfiTwoFactorState> state) {
  assignIfChanged(zweiterFaktor_, std::move(state), this, &SessionModel::zweiterFaktorChanged);
}

// The brand name and accent colour hang on the same signal, so they follow the server without
// signals of their own.
void SessionModel::setServerInfo(std::optional<binding::FfiServerInfo> info) {
  assignIfChanged(serverInfo_, std::move(info), this, &SessionModel::serverInfoChanged);
}

void SessionModel::setIsWorking(bool working) {
  assignIfChanged(isWorking_, working, this, &SessionModel::isWorkingChanged);
}

void SessionModel::setWsConnected(bool connected) {
  assignIfChanged(wsConnected_, connected, this, &SessionModel::wsConnectedChanged);
}

void SessionModel::setLocked(bool locked) {
  assignIfChanged(locked_, locked, this, &SessionModel::lockedChanged);
}

void SessionModel::setSignedIn(std::optional<binding::FfiUser> user,
                               std::shared_ptr<const binding::FfiClient> client) {
  // Compared before the moves below empty the arguments. User and client change together under one
  // signal, so no handler sees the new user with the old client.
  const bool changed = user_ != user || client_ != client;
  if (client_ && client_ != client) {
    // A session's end stops its calls: nothing waits for an answer that
    // would belong to a session no longer there.
    client_->stopCalls();
  }
  user_ = std::move(user);
  client_ = std::move(client);
  // Comes after the assignments because the prefix is that of the current owner. Signing in again
  // as user 7 takes "server#u7#" off the discarded owners, so that user's rescued texts are kept
  // again.
  if (const QString praefix = besitzerPraefix(); !praefix.isEmpty()) verworfen_.erase(praefix);
  if (changed) emit signedInChanged();
}

// Changes the value in memory only; writing it to the settings is left to the caller.
void SessionModel::setServerURL(const QString& url) {
  assignIfChanged(serverURL_, url, this, &SessionModel::serverURLChanged);
}

void SessionModel::setServers(const QStringList& servers) {
  assignIfChanged(servers_, servers, this, &SessionModel::serversChanged);
}

void SessionModel::setSwitching(bool switching) {
  assignIfChanged(switching_, switching, this, &SessionModel::switchingChanged);
}

// Compared as a pair: a disturbance that goes on but changes its cause must signal too, since both
// properties share this signal.
void SessionModel::setVerbindungGestoert(bool gestoert, Stoerung stoerung) {
  if (verbindungGestoert_ == gestoert && stoerung_ == stoerung) return;
  verbindungGestoert_ = gestoert;
  stoerung_ = stoerung;
  emit verbindungGestoertChanged();
}

void SessionModel::setStelltWiederHer(bool running) {
  assignIfChanged(stelltWiederHer_, running, this, &SessionModel::stelltWiederHerChanged);
}

void SessionModel::setStelltBeimStartWiederHer(bool running) {
  assignIfChanged(stelltBeimStartWiederHer_, running, this,
                  &SessionModel::stelltBeimStartWiederHerChanged);
}

void SessionModel::setHatGespeicherteSitzung(bool saved) {
  assignIfChanged(hatGespeicherteSitzung_, saved, this,
                  &SessionModel::hatGespeicherteSitzungChanged);
}

void SessionModel::setFreigabe(std::optional<binding::FfiApproval> approval) {
  assignIfChanged(freigabe_, std::move(approval), this, &SessionModel::freigabeChanged);
}

// The approval and its three flags share one signal, so changing several in a row signals each
// time and handlers see the states in between.
void SessionModel::setFreigabeAbgelaufen(bool expired) {
  assignIfChanged(freigabeAbgelaufen_, expired, this, &SessionModel::freigabeChanged);
}

void SessionModel::setFreigabeBestaetigt(bool confirmed) {
  assignIfChanged(freigabeBestaetigt_, confirmed, this, &SessionModel::freigabeChanged);
}

void SessionModel::setHandyMoeglich(bool possible) {
  assignIfChanged(handyMoeglich_, possible, this, &SessionModel::freigabeChanged);
}

// The counter signals on every call, even when the second-factor state is the same as before and
// its own setter stays silent.
void SessionModel::raiseZweiterFaktorVersuch() {
  ++zweiterFaktorVersuch_;
  emit zweiterFaktorVersuchChanged();
}

// No owner check on this desktop: the window is never kept locked.
void SessionModel::unlock() {
  if (!owner_check::available()) setLocked(false);
}

std::shared_ptr<WsBridge> SessionModel::newBridge() {
  auto bridge = std::make_shared<WsBridge>();
  // Fixed at creation, so the generation must be raised before the bridge is made. A bridge made
  // at 3 goes quiet once a stop raises it to 4.
  const int generation = wsGeneration_;
  // The bridge may outlive the session, hence a guarded pointer instead of `this`.
  QPointer<SessionModel> session(this);
  bridge->onConnectedChange = [session, generation](bool connected) {
    publishToMain(session, [generation, connected](SessionModel& model) {
      // Checked inside the posted closure, as the generation may rise while the closure waits for
      // the main thread.
      if (model.wsGeneration_ == generation) model.liveConnectionChanged(connected);
    });
  };
  bridge->onEvent = [session, generation](const ChatEvent& event) {
    // Captures the event by copy, because the reference need not last until the main thread gets
    // to it.
    publishToMain(session, [generation, event](SessionModel& model) {
      if (model.wsGeneration_ == generation) emit model.chatEvents(event);
    });
  };
  return bridge;
}

}  // namespace tavrin_app
