#include "session/revocation_queue.hpp"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSettings>
#include <QString>
#include <algorithm>
#include <set>
#include <utility>
#include <variant>

#include "xbind/app_proxies.hpp"
#include "xbind/app_types.hpp"

namespace tavrin_app {

namespace widerrufs_ablauf {

bool istVorlaeufig(const std::exception_ptr& error) {
  if (!error) return true;
  try {
    std::rethrow_exception(error);
  } catch (const binding::FfiApiError& apiError) {
    return apiError.as<binding::FfiApiError::RateLimited>() != nullptr ||
           apiError.as<binding::FfiApiError::Server>() != nullptr ||
           apiError.as<binding::FfiApiError::Network>() != nullptr;
  } catch (...) {
    return true;
  }
}

std::vector<OffenerWiderruf> ergaenzt(std::vector<OffenerWiderruf> liste,
                                      const OffenerWiderruf& neu) {
  std::erase_if(liste, [&](const OffenerWiderruf& alt) { return alt.token == neu.token; });
  liste.push_back(neu);
  if (liste.size() > kHoechstens) {
    liste.erase(liste.begin(), liste.end() - static_cast<std::ptrdiff_t>(kHoechstens));
  }
  return liste;
}

std::string kodiere(const std::vector<OffenerWiderruf>& liste) {
  QJsonArray array;
  for (const auto& eintrag : liste) {
    QJsonObject object{{"server", QString::fromStdString(eintrag.server)},
                       {"token", QString::fromStdString(eintrag.token)}};
    if (eintrag.pushToken) object.insert("pushToken", QString::fromStdString(*eintrag.pushToken));
    array.append(object);
  }
  return QJsonDocument(array).toJson(QJsonDocument::Compact).toStdString();
}

namespace {

// One element, or none when it is not an entry at all; such an element makes
// the whole list unreadable.
std::optional<OffenerWiderruf> eintragAus(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject object = value.toObject();
  const QJsonValue server = object.value("server");
  const QJsonValue token = object.value("token");
  const QJsonValue pushToken = object.value("pushToken");
  if (!server.isString() || !token.isString()) return std::nullopt;
  OffenerWiderruf eintrag{server.toString().toStdString(), token.toString().toStdString(),
                          std::nullopt};
  if (pushToken.isString()) {
    eintrag.pushToken = pushToken.toString().toStdString();
  } else if (!pushToken.isUndefined() && !pushToken.isNull()) {
    return std::nullopt;
  }
  return eintrag;
}

}  // namespace

std::vector<OffenerWiderruf> dekodiere(const std::optional<std::string>& text) {
  if (!text) return {};
  QJsonParseError error{};
  const auto document = QJsonDocument::fromJson(QByteArray::fromStdString(*text), &error);
  if (error.error != QJsonParseError::NoError || !document.isArray()) return {};
  std::vector<OffenerWiderruf> liste;
  for (const auto& value : document.array()) {
    auto eintrag = eintragAus(value);
    if (!eintrag) return {};
    if (!eintrag->server.empty() && !eintrag->token.empty()) liste.push_back(std::move(*eintrag));
  }
  return liste;
}

}  // namespace widerrufs_ablauf

namespace {

namespace ablauf = widerrufs_ablauf;

std::optional<std::string> textAus(const keychain::Lesung& lesung) {
  if (const auto* wert = std::get_if<keychain::Wert>(&lesung)) return wert->text;
  return std::nullopt;
}

std::mutex geteiltSperre;
std::shared_ptr<WiderrufsWarteschlange> geteiltInstanz;

// Whether the stored list may hold entries, kept beside it in the settings (it
// tells nothing secret): a start with nothing pending then never loads the
// secret store for its catch-up. Raised before a list is stored and lowered
// only once none is, so that a crash in between costs a read, never an entry;
// unknown (an older settings file) counts as raised.
constexpr auto kVielleichtOffenKey = "tavr.widerrufVielleichtOffen";

bool vielleichtOffen() { return QSettings().value(kVielleichtOffenKey, true).toBool(); }

void setVielleichtOffen(bool offen) { QSettings().setValue(kVielleichtOffenKey, offen); }

keychain::Lesung liesListe() {
  if (!vielleichtOffen()) return keychain::Fehlt{};
  auto lesung = keychain::lies(ablauf::kKonto);
  if (std::holds_alternative<keychain::Fehlt>(lesung)) setVielleichtOffen(false);
  return lesung;
}

bool schreibListe(const std::optional<std::string>& text) {
  if (text) {
    setVielleichtOffen(true);
    return keychain::set(*text, ablauf::kKonto);
  }
  keychain::loesche(ablauf::kKonto);
  // A deletion the store refused leaves the flag raised.
  if (keychain::auskunft(ablauf::kKonto) == keychain::Auskunft::fehlt) setVielleichtOffen(false);
  return true;
}

}  // namespace

WiderrufsWarteschlange::WiderrufsWarteschlange(Leser lesen, Schreiber schreiben)
    : lesen_(std::move(lesen)), schreiben_(std::move(schreiben)) {}

std::shared_ptr<WiderrufsWarteschlange> WiderrufsWarteschlange::geteilt() {
  std::lock_guard lock(geteiltSperre);
  if (!geteiltInstanz) {
    geteiltInstanz = std::make_shared<WiderrufsWarteschlange>(liesListe, schreibListe);
  }
  return geteiltInstanz;
}

void WiderrufsWarteschlange::geteiltZuruecksetzen() {
  std::lock_guard lock(geteiltSperre);
  geteiltInstanz.reset();
}

bool WiderrufsWarteschlange::vormerken(const OffenerWiderruf& eintrag) {
  std::lock_guard lock(sperre_);
  const auto lesung = lesen_();
  // A locked store may hold entries we cannot see: never overwrite them.
  if (std::holds_alternative<keychain::Gesperrt>(lesung)) return false;
  const auto liste = ablauf::ergaenzt(ablauf::dekodiere(textAus(lesung)), eintrag);
  return schreiben_(ablauf::kodiere(liste));
}

void WiderrufsWarteschlange::nachholen(const Schritt& schritt) {
  {
    std::lock_guard lock(sperre_);
    if (laeuft_) return;
    laeuft_ = true;
  }
  struct PassEnde {
    WiderrufsWarteschlange& queue;
    ~PassEnde() {
      std::lock_guard lock(queue.sperre_);
      queue.laeuft_ = false;
    }
  } ende{*this};

  std::vector<std::string> erledigt;
  for (const auto& eintrag : gespeicherteListe()) {
    ablauf::Ergebnis ergebnis = ablauf::Ergebnis::nochOffen;
    try {
      ergebnis = schritt(eintrag);
    } catch (...) {
      // A step that fails in itself has not reached the server for good.
    }
    if (ergebnis == ablauf::Ergebnis::erledigt) erledigt.push_back(eintrag.token);
  }
  if (!erledigt.empty()) entferneErledigte(erledigt);
}

std::vector<OffenerWiderruf> WiderrufsWarteschlange::gespeicherteListe() {
  std::lock_guard lock(sperre_);
  return ablauf::dekodiere(textAus(lesen_()));
}

// Re-reads what is stored now: entries queued during the pass, and those that
// failed for now, stay exactly as they are.
void WiderrufsWarteschlange::entferneErledigte(const std::vector<std::string>& tokens) {
  const std::set<std::string> fertig(tokens.begin(), tokens.end());
  std::lock_guard lock(sperre_);
  const auto text = textAus(lesen_());
  if (!text) return;
  auto liste = ablauf::dekodiere(text);
  std::erase_if(liste, [&](const OffenerWiderruf& e) { return fertig.contains(e.token); });
  schreiben_(liste.empty() ? std::nullopt : std::optional(ablauf::kodiere(liste)));
}

ablauf::Ergebnis WiderrufsWarteschlange::widerrufeAmServer(const OffenerWiderruf& eintrag,
                                                           CallStops* stops) {
  const auto vorlaeufig = [] {
    return ablauf::istVorlaeufig(std::current_exception()) ? ablauf::Ergebnis::nochOffen
                                                           : ablauf::Ergebnis::erledigt;
  };
  try {
    // Never the session's own client: this token may belong to another server.
    auto eigener = std::make_shared<const binding::FfiClient>(eintrag.server);
    if (stops) stops->track(eigener);
    const binding::FfiClient& client = *eigener;
    client.setToken(eintrag.token);
    if (eintrag.pushToken) {
      try {
        client.pushUnregister(*eintrag.pushToken);
      } catch (...) {
        // A lasting refusal (unknown token, say) must not keep the sign-out back.
        if (vorlaeufig() == ablauf::Ergebnis::nochOffen) return ablauf::Ergebnis::nochOffen;
      }
    }
    client.logout();
    return ablauf::Ergebnis::erledigt;
  } catch (...) {
    return vorlaeufig();
  }
}

}  // namespace tavrin_app
