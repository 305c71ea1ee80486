#include "secure/e2e_verlauf.hpp"

#include <sodium.h>
#include <sys/stat.h>

#include <cerrno>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <optional>

#include "secure/e2e_namen.hpp"
#include "xbind/app_proxies.hpp"

namespace tavrin_app::e2e::verlauf {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kSchluesselLaenge = 32;
constexpr char kFormat[] = "aes-256-gcm";

// Created 0700 from the start, so no other user ever sees it open.
bool privat(const QString& pfad) {
  const QByteArray nativ = QFile::encodeName(pfad);
  if (::mkdir(nativ.constData(), 0700) != 0 && errno != EEXIST) return false;
  return ::chmod(nativ.constData(), 0700) == 0;
}

Bytes alsBytes(const QByteArray& daten) { return Bytes(daten.begin(), daten.end()); }

// The key of a namespace; made and stored now when `anlegen` and there is none.
std::variant<Bytes, KeineDatei, Gesperrt> schluessel(const Schluesselbund& bund,
                                                     const QString& namensraum, bool anlegen) {
  const std::string kontoName = konto(kVerlaufKey, namensraum);
  auto lesung = bund.lies(kontoName);
  if (std::holds_alternative<keychain::Gesperrt>(lesung)) return Gesperrt{};
  if (std::holds_alternative<keychain::Fehlt>(lesung)) {
    if (!anlegen) return KeineDatei{};
    if (sodium_init() < 0) return Gesperrt{};
    QByteArray neu(kSchluesselLaenge, '\0');
    randombytes_buf(neu.data(), static_cast<std::size_t>(neu.size()));
    // Never replace a key: a file sealed under it would be lost.
    if (bund.legeAnWennFrei(hexString(neu).toStdString(), kontoName)) return alsBytes(neu);
    lesung = bund.lies(kontoName);
  }
  const auto* wert = std::get_if<keychain::Wert>(&lesung);
  if (!wert) return Gesperrt{};
  const auto bytes = ausHexString(QString::fromStdString(wert->text));
  if (!bytes || bytes->size() != static_cast<qsizetype>(kSchluesselLaenge)) return KeineDatei{};
  return alsBytes(*bytes);
}

}  // namespace

QString ordner() {
  const QString daten = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (daten.isEmpty() || !QDir().mkpath(daten)) return {};
  const QString app = daten + QLatin1String("/TavrinMessenger");
  const QString e2e = app + QLatin1String("/e2e");
  if (!privat(app) || !privat(e2e)) return {};
  return e2e;
}

QString datei(const QString& namensraum, std::int64_t conversationId) {
  const QString o = ordner();
  if (o.isEmpty()) return {};
  return o + QLatin1String("/verlauf-") + adressSchluessel(namensraum) + '-' +
         QString::number(conversationId) + QLatin1String(".json");
}

QByteArray kodiere(const Verlauf& eintraege) {
  QJsonArray liste;
  for (const auto& e : eintraege) {
    liste.append(QJsonObject{{"id", static_cast<qint64>(e.id)},
                             {"isMine", e.isMine},
                             {"text", e.unlesbar ? QString() : e.text},
                             {"art", e.unlesbar ? "unlesbar" : "text"}});
  }
  return QJsonDocument(liste).toJson(QJsonDocument::Compact);
}

std::optional<Verlauf> dekodiere(const QByteArray& json) {
  const auto doc = QJsonDocument::fromJson(json);
  if (!doc.isArray()) return std::nullopt;
  Verlauf eintraege;
  for (const QJsonValue& wert : doc.array()) {
    const QJsonObject o = wert.toObject();
    const QJsonValue id = o.value(QLatin1String("id"));
    const QJsonValue mine = o.value(QLatin1String("isMine"));
    const QJsonValue text = o.value(QLatin1String("text"));
    if (!wert.isObject() || !id.isDouble() || !mine.isBool() || !text.isString())
      return std::nullopt;
    const QJsonValue art = o.value(QLatin1String("art"));
    if (!art.isUndefined() && !art.isNull() && !art.isString()) return std::nullopt;
    const bool unlesbar = art.toString() == QLatin1String("unlesbar");
    eintraege.push_back(
        {id.toInteger(), mine.toBool(), unlesbar ? QString() : text.toString(), unlesbar});
  }
  return eintraege;
}

Lesung lade(const Schluesselbund& bund, const QString& namensraum, std::int64_t conversationId) {
  const QString pfad = datei(namensraum, conversationId);
  QFile file(pfad);
  if (pfad.isEmpty() || !file.exists()) return KeineDatei{};
  if (!file.open(QIODevice::ReadOnly)) return Unlesbar{};
  const auto huelle = QJsonDocument::fromJson(file.readAll()).object();
  if (huelle.value(QLatin1String("format")).toString() != QLatin1String(kFormat)) return Unlesbar{};
  auto key = schluessel(bund, namensraum, false);
  if (std::holds_alternative<Gesperrt>(key)) return Gesperrt{};
  if (!std::holds_alternative<Bytes>(key)) return Unlesbar{};
  try {
    const auto klar = binding::cryptoDecrypt(
        huelle.value(QLatin1String("daten")).toString().toStdString(),
        huelle.value(QLatin1String("nonce")).toString().toStdString(),
        huelle.value(QLatin1String("tag")).toString().toStdString(), std::get<Bytes>(key));
    auto eintraege = dekodiere(QByteArray(reinterpret_cast<const char*>(klar.data()),
                                          static_cast<qsizetype>(klar.size())));
    if (!eintraege) return Unlesbar{};
    return std::move(*eintraege);
  } catch (...) {
    return Unlesbar{};
  }
}

Sicherung sichere(const Schluesselbund& bund, const QString& namensraum,
                  std::int64_t conversationId, const Verlauf& eintraege) {
  const QString pfad = datei(namensraum, conversationId);
  if (pfad.isEmpty()) return Sicherung::fehlgeschlagen;
  auto key = schluessel(bund, namensraum, true);
  if (std::holds_alternative<Gesperrt>(key)) return Sicherung::gesperrt;
  if (!std::holds_alternative<Bytes>(key)) return Sicherung::fehlgeschlagen;
  binding::FfiEncryptedPayload versiegelt{};
  try {
    versiegelt = binding::cryptoEncrypt(alsBytes(kodiere(eintraege)), std::get<Bytes>(key));
  } catch (...) {
    return Sicherung::fehlgeschlagen;
  }
  const QJsonObject huelle{{"format", kFormat},
                           {"nonce", QString::fromStdString(versiegelt.nonce)},
                           {"tag", QString::fromStdString(versiegelt.tag)},
                           {"daten", QString::fromStdString(versiegelt.ciphertext)}};
  QSaveFile file(pfad);
  if (!file.open(QIODevice::WriteOnly)) return Sicherung::fehlgeschlagen;
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  file.write(QJsonDocument(huelle).toJson(QJsonDocument::Compact));
  return file.commit() ? Sicherung::gesichert : Sicherung::fehlgeschlagen;
}

}  // namespace tavrin_app::e2e::verlauf
