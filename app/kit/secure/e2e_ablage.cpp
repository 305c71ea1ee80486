/*
 * Chooses the namespace under which a server's keys are stored, and reads and writes the tables
 * that go with it. A namespace spans two stores: two keychain entries, which alone decide whether
 * its set is complete, and QSettings values under escaped names. waehleNamensraum() prefers the
 * normalised server address and, when that has no complete set, looks for one under another
 * spelling and tries to copy it over. The table functions further down work on QSettings alone and
 * report a failed write through their result.
 */
#include "secure/e2e_ablage.hpp"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QUrl>
#include <algorithm>
#include <set>

#include "secure/e2e_namen.hpp"
#include "xbind/app_proxies.hpp"

namespace tavrin_app::e2e {
namespace {

QString normalisiert(const QString& server) {
  return QString::fromStdString(binding::normalizeServerUrl(server.toStdString()));
}

// QSettings treats slashes as group separators, so "a/b" is stored as "a%2Fb". The percent sign
// must be replaced first, otherwise that would turn into "a%252Fb" and zurueck() would not return
// the original.
QString entkommen(const QString& text) {
  QString aus = text;
  aus.replace('%', QLatin1String("%25"));
  aus.replace('/', QLatin1String("%2F"));
  aus.replace('\\', QLatin1String("%5C"));
  return aus;
}

QString zurueck(const QString& text) { return QUrl::fromPercentEncoding(text.toUtf8()); }

// Sorted, without duplicates and without `ohne`.
QStringList sortiert(std::set<QString> menge, const QString& ohne) {
  menge.erase(ohne);
  return QStringList(menge.begin(), menge.end());
}

}  // namespace

std::string konto(std::string_view praefix, const QString& namensraum) {
  return std::string(praefix) + namensraum.toStdString();
}

QString einstellung(const char* praefix, const QString& namensraum) {
  return QLatin1String(praefix) + entkommen(namensraum);
}

// childKeys() lists only keys outside any group, which is enough because einstellung() leaves no
// slash in the namespace part.
QStringList namensraeumeUnter(const char* praefix) {
  QStringList namen;
  const QString p = QLatin1String(praefix);
  for (const QString& key : QSettings().childKeys()) {
    if (key.startsWith(p)) namen.append(zurueck(key.mid(p.size())));
  }
  return namen;
}

Ablage::Ablage(std::shared_ptr<const Schluesselbund> bund) : bund_(std::move(bund)) {}

// The first entry that is not present decides: if the pickle key is missing the result is
// unvollstaendig, even if the keychain would report an error for the second.
Satz Ablage::satz(const QString& namensraum) const {
  for (const auto praefix : {kPickleKey, kAccountPickle}) {
    switch (bund_->auskunft(konto(praefix, namensraum))) {
      case keychain::Auskunft::vorhanden: break;
      case keychain::Auskunft::fehlt: return Satz::unvollstaendig;
      case keychain::Auskunft::fehler: return Satz::gesperrt;
    }
  }
  return Satz::vollstaendig;
}

// Returns the chosen namespace, the other names sorted without it, and a flag that is true when
// the keychain gave an error, so that the choice does not rest on a full answer.
Namenswahl Ablage::waehleNamensraum(const QString& server) const {
  const QString basis = normalisiert(server);
  switch (satz(basis)) {
    case Satz::vollstaendig: return {basis, sortiert({server}, basis), false};
    case Satz::gesperrt: return {basis, sortiert({server}, basis), true};
    case Satz::unvollstaendig: break;
  }

  std::set<QString> kandidaten{server};
  for (const QString& ns : namensraeumeUnter(kAccountId)) kandidaten.insert(ns);
  const auto konten = bund_->kontenMitPraefix(kPickleKey);
  if (konten) {
    for (const auto& k : *konten)
      kandidaten.insert(QString::fromStdString(k.substr(kPickleKey.size())));
  }
  // Drops names with the user separator, names that normalise to another server, and the base
  // itself, which was already found incomplete.
  std::erase_if(kandidaten, [&](const QString& k) {
    return k.contains(QLatin1String(kNutzerTrenner)) || k == basis || normalisiert(k) != basis;
  });
  const auto rueckfall = [&](const QString& ohne) {
    std::set<QString> menge(kandidaten.begin(), kandidaten.end());
    menge.insert(basis);
    menge.insert(server);
    return sortiert(std::move(menge), ohne);
  };
  // Settings alone cannot show which sets exist, so without the keychain's list nothing is copied.
  if (!konten) return {basis, rueckfall(basis), true};

  std::vector<QString> vollstaendige;
  for (const QString& k : kandidaten) {
    switch (satz(k)) {
      case Satz::vollstaendig: vollstaendige.push_back(k); break;
      case Satz::unvollstaendig: break;
      case Satz::gesperrt: return {basis, rueckfall(basis), true};
    }
  }
  std::optional<QString> quelle;
  // The exact spelling given wins. Otherwise a source is taken only if it is the sole complete
  // one: with two others complete, neither is picked and the base is returned.
  if (std::find(vollstaendige.begin(), vollstaendige.end(), server) != vollstaendige.end()) {
    quelle = server;
  } else if (vollstaendige.size() == 1) {
    quelle = vollstaendige.front();
  }
  if (!quelle) return {basis, rueckfall(basis), false};
  if (zielKopierbar(*quelle, basis) && kopiereSatz(*quelle, basis)) {
    return {basis, rueckfall(basis), false};
  }
  // The copy did not succeed, so the complete set is used where it lies.
  return {*quelle, rueckfall(*quelle), false};
}

// True when each target entry is either absent or equal to the source's. Must run before
// kopiereSatz(), which changes the target's settings before it compares any keychain entry.
bool Ablage::zielKopierbar(const QString& von, const QString& nach) const {
  for (const auto praefix : {kPickleKey, kAccountPickle}) {
    const auto ziel = bund_->lies(konto(praefix, nach));
    if (std::holds_alternative<keychain::Gesperrt>(ziel)) return false;
    if (std::holds_alternative<keychain::Fehlt>(ziel)) continue;
    const auto quelle = bund_->lies(konto(praefix, von));
    if (!alsWert(quelle) || alsWert(quelle)->text != alsWert(ziel)->text) return false;
  }
  return true;
}

bool Ablage::kopiereSatz(const QString& von, const QString& nach) const {
  if (von == nach) return false;
  const auto k = bund_->lies(konto(kPickleKey, von));
  const auto a = bund_->lies(konto(kAccountPickle, von));
  if (!alsWert(k) || !alsWert(a)) return false;

  QSettings settings;
  // Settings go first, so they are in place before the keychain entries make the target count as
  // complete in satz(). A copy that stops halfway can be repeated, since entries already equal to
  // the source are accepted.
  for (const char* praefix : {kAccountId, kSessions, kIdentity}) {
    const QVariant wert = settings.value(einstellung(praefix, von));
    if (wert.isValid()) {
      settings.setValue(einstellung(praefix, nach), wert);
    } else {
      // A value left under the target name would otherwise be combined with keys from another set.
      settings.remove(einstellung(praefix, nach));
    }
  }

  const auto zielK = bund_->lies(konto(kPickleKey, nach));
  if (const auto* wert = alsWert(zielK)) {
    if (wert->text != alsWert(k)->text) return false;
  } else if (!bund_->legeAnWennFrei(alsWert(k)->text, konto(kPickleKey, nach))) {
    return false;
  }
  const auto zielA = bund_->lies(konto(kAccountPickle, nach));
  if (const auto* wert = alsWert(zielA)) return wert->text == alsWert(a)->text;
  return bund_->legeAnWennFrei(alsWert(a)->text, konto(kAccountPickle, nach));
}

// Without a recorded owner the answer is no; for user 42 the stored value must read "42".
bool Ablage::altbestandLesbar(const QString& namensraum, std::int64_t userId) {
  const QVariant besitzer = QSettings().value(einstellung(kBesitzer, namensraum));
  return besitzer.isValid() && besitzer.toString() == QString::number(userId);
}

// Tells two stored forms apart by type: a byte array holds JSON, a variant map the older form.
// Nothing comes back both when the key is missing and when a value has the wrong shape, while an
// entry whose id is no number is merely skipped.
std::optional<Fehlversuche> Ablage::leseFehlversuche(const QString& key) {
  const QVariant gespeichert = QSettings().value(key);
  if (!gespeichert.isValid()) return std::nullopt;
  if (gespeichert.typeId() == QMetaType::QByteArray) {
    const auto doc = QJsonDocument::fromJson(gespeichert.toByteArray());
    if (!doc.isObject()) return std::nullopt;
    Fehlversuche tabelle;
    const QJsonObject objekt = doc.object();
    for (auto it = objekt.begin(); it != objekt.end(); ++it) {
      const auto id = dezimalZahl(it.key());
      if (!it.value().isObject()) return std::nullopt;
      const QJsonObject stand = it.value().toObject();
      const QJsonValue anzahl = stand.value(QLatin1String("anzahl"));
      const QJsonValue ab = stand.value(QLatin1String("naechsteZaehlungAb"));
      if (!anzahl.isDouble() || !ab.isDouble()) return std::nullopt;
      const double zahl = anzahl.toDouble();
      // Rejects fractions: 2.5 becomes 2 in the cast and no longer compares equal.
      if (zahl != static_cast<double>(static_cast<std::int64_t>(zahl))) return std::nullopt;
      if (id) tabelle[*id] = {static_cast<std::int64_t>(zahl), ab.toDouble()};
    }
    return tabelle;
  }
  if (gespeichert.typeId() != QMetaType::QVariantMap) return std::nullopt;
  // The older form: message id to a count.
  const QVariantMap alt = gespeichert.toMap();
  Fehlversuche tabelle;
  for (auto it = alt.begin(); it != alt.end(); ++it) {
    bool ganz = false;
    const qlonglong anzahl = it.value().toLongLong(&ganz);
    const auto typ = it.value().typeId();
    // toLongLong() also accepts a string such as "3", so the stored type is checked as well.
    if (!ganz || (typ != QMetaType::Int && typ != QMetaType::LongLong)) return std::nullopt;
    if (const auto id = dezimalZahl(it.key())) tabelle[*id] = {anzahl, kFerneVergangenheit};
  }
  return tabelle;
}

bool Ablage::speichereFehlversuche(const QString& key, const Fehlversuche& tabelle) {
  QJsonObject objekt;
  for (const auto& [id, stand] : tabelle) {
    objekt.insert(QString::number(id),
                  QJsonObject{{"anzahl", static_cast<qint64>(stand.anzahl)},
                              {"naechsteZaehlungAb", stand.naechsteZaehlungAb}});
  }
  QSettings settings;
  // toJson() yields a byte array, the type by which leseFehlversuche() recognises this form.
  settings.setValue(key, QJsonDocument(objekt).toJson(QJsonDocument::Compact));
  settings.sync();
  return settings.status() == QSettings::NoError;
}

std::map<std::int64_t, std::string> Ablage::loadSessions(const QString& key) {
  std::map<std::int64_t, std::string> sessions;
  const QVariant gespeichert = QSettings().value(key);
  if (gespeichert.typeId() != QMetaType::QVariantMap) return sessions;
  const QVariantMap map = gespeichert.toMap();
  for (auto it = map.begin(); it != map.end(); ++it) {
    // All values are checked before one is taken, so a single wrong type gives an empty result
    // instead of a partial table.
    if (it.value().typeId() != QMetaType::QString) return {};
  }
  for (auto it = map.begin(); it != map.end(); ++it) {
    if (const auto id = dezimalZahl(it.key())) sessions[*id] = it.value().toString().toStdString();
  }
  return sessions;
}

// Merges into the stored table: devices not in `neu` keep their entry, and empty keys never
// overwrite one. A new device starts as an empty string here and so counts as a change. Without
// changes nothing is written and the result is true.
bool Ablage::merkeIdentitaeten(const QString& key, const std::map<std::int64_t, std::string>& neu) {
  auto alle = loadSessions(key);
  bool geaendert = false;
  for (const auto& [geraet, schluessel] : neu) {
    if (schluessel.empty()) continue;
    auto& eintrag = alle[geraet];
    geaendert = geaendert || eintrag != schluessel;
    eintrag = schluessel;
  }
  return !geaendert || saveSessions(key, alle);
}

// Replaces the whole stored map, so ids absent from `sessions` are gone afterwards; callers pass
// the full table.
bool Ablage::saveSessions(const QString& key, const std::map<std::int64_t, std::string>& sessions) {
  QVariantMap map;
  for (const auto& [id, pickle] : sessions)
    map.insert(QString::number(id), QString::fromStdString(pickle));
  QSettings settings;
  settings.setValue(key, map);
  // Written through to the file: a state that only lives in memory is lost
  // with the process while the partner already holds its ciphertext.
  settings.sync();
  return settings.status() == QSettings::NoError;
}

}  // namespace tavrin_app::e2e
