/*
 * Keeps each conversation's history encrypted on disk, as one whole file plus numbered pieces,
 * under one key per namespace held in the key store. On the way out entries become JSON, are
 * sealed into a small envelope and replace their file atomically; on the way in the same steps run
 * backwards, and the pieces are merged into the whole by message id. Nothing is cached between
 * calls: the folder and the key store are the state. A history that cannot be read is renamed as a
 * set with its pieces and attachments, so a new one can start under the old names.
 */
#include "secure/e2e_verlauf.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <stdexcept>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <optional>

#include "secure/e2e_namen.hpp"
#include "xbind/app_proxies.hpp"

namespace tavrin_app::e2e::verlauf {
namespace {

// The key store holds these 32 bytes as 64 hex digits; schluessel takes a value of another length
// for no key.
constexpr std::size_t kSchluesselLaenge = 32;
// Written into each envelope and demanded by huelleLesen: with another text here, files already
// stored would count as unreadable.
constexpr char kFormat[] = "aes-256-gcm";
// A set-aside history gets the first free of these many names.
constexpr int kBeiseiteVersuche = 100;

// Created 0700 from the start, so no other user ever sees it open.
bool privat(const QString& pfad) {
  const QByteArray nativ = QFile::encodeName(pfad);
  if (::mkdir(nativ.constData(), 0700) != 0 && errno != EEXIST) return false;
  // mkdir's mode passes through the umask, and a folder that was already there keeps its old one,
  // so the mode is set in both cases.
  return ::chmod(nativ.constData(), 0700) == 0;
}

Schluessel alsBytes(const QByteArray& daten) { return Schluessel(daten.begin(), daten.end()); }

// The shared end of the names verlauf-, teile- and anhaenge-. beiseitelegen builds its names from
// it too, so the parts of one conversation are found and moved together.
QString stamm(const QString& namensraum, std::int64_t conversationId) {
  return adressSchluessel(namensraum) + '-' + QString::number(conversationId);
}

// Guards the hand-made JSON in huelle: with these characters alone, no quote or backslash can end
// a string early. Both base64 alphabets pass, and so does an empty text; padding and length are
// not checked. The cast matters because isalnum is undefined for negative char values.
bool nurBase64(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=' ||
           c == '-' || c == '_';
  });
}

// The same object a JSON document would write, put together by hand: the
// sealed bytes are nearly all of it and need no escaping, and a document
// would hold them as UTF-16 twice over (a pass's piece of 20 MB took 1.4 s
// and 216 MB that way).
QByteArray huelle(const Schluessel& key, const QByteArray& klar) {
  const auto versiegelt = binding::cryptoEncrypt(alsBytes(klar), key);
  // The throw ends in versiegle, which turns it into false before the target file has been
  // touched.
  if (!nurBase64(versiegelt.nonce) || !nurBase64(versiegelt.tag) ||
      !nurBase64(versiegelt.ciphertext))
    throw std::runtime_error("sealed bytes that are not base64");
  QByteArray json;
  // The fixed text comes to 55 characters, the format name included, so 64 spare bytes let the
  // envelope grow without a second allocation.
  json.reserve(static_cast<qsizetype>(versiegelt.ciphertext.size() + versiegelt.nonce.size() +
                                      versiegelt.tag.size() + 64));
  json.append(R"({"format":")").append(kFormat).append(R"(","nonce":")");
  json.append(versiegelt.nonce.data(), static_cast<qsizetype>(versiegelt.nonce.size()));
  json.append(R"(","tag":")");
  json.append(versiegelt.tag.data(), static_cast<qsizetype>(versiegelt.tag.size()));
  json.append(R"(","daten":")");
  json.append(versiegelt.ciphertext.data(), static_cast<qsizetype>(versiegelt.ciphertext.size()));
  json.append(R"("})");
  return json;
}

// Needs no key, so lade can tell a damaged file before it asks the key store. Text that is no JSON
// object yields an empty object, which then fails the format check.
std::optional<QJsonObject> huelleLesen(const QString& pfad) {
  QFile file(pfad);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  auto objekt = QJsonDocument::fromJson(file.readAll()).object();
  if (objekt.value(QLatin1String("format")).toString() != QLatin1String(kFormat))
    return std::nullopt;
  return objekt;
}

// Missing fields arrive as empty strings, and whatever the decryption throws becomes nullopt:
// callers cannot tell a wrong key from damaged bytes.
std::optional<QByteArray> oeffne(const QJsonObject& objekt, const Schluessel& key) {
  try {
    const auto klar =
        binding::cryptoDecrypt(objekt.value(QLatin1String("daten")).toString().toStdString(),
                               objekt.value(QLatin1String("nonce")).toString().toStdString(),
                               objekt.value(QLatin1String("tag")).toString().toStdString(), key);
    return QByteArray(reinterpret_cast<const char*>(klar.data()),
                      static_cast<qsizetype>(klar.size()));
  } catch (...) {
    return std::nullopt;
  }
}

// The rename that put a file in place lives in its folder's entry: written
// through as well, or a crash could take the file back.
bool ordnerDurchschreiben(const QString& pfad) {
  const int fd = ::open(QFile::encodeName(QFileInfo(pfad).absolutePath()).constData(),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// QSaveFile writes to a temporary file and renames it in commit, so a crash midway leaves the old
// content. A failed write is remembered and makes commit fail, which is why its result is not
// looked at here. False can also follow a finished rename: the new content is then in place, but
// not known to survive a crash.
bool schreibeAtomar(const QString& pfad, const QByteArray& inhalt) {
  QSaveFile file(pfad);
  if (!file.open(QIODevice::WriteOnly)) return false;
  // Set before the content goes in, so the file never stands open to others under its final name.
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  file.write(inhalt);
  return file.commit() && ordnerDurchschreiben(pfad);
}

// Exactly twelve digits: 000000000042.json is a piece, 42.json is not. Compiled once and then
// shared.
const QRegularExpression& stueckMuster() {
  static const QRegularExpression muster(QStringLiteral("^([0-9]{12})\\.json$"));
  return muster;
}

// These names are the stored form that anhangAus reads back; a renamed one would turn saved
// attachments into plain text entries.
QString artName(Anhang::Art art) {
  switch (art) {
    case Anhang::Art::datei: return QStringLiteral("file");
    case Anhang::Art::sprache: return QStringLiteral("voice");
    case Anhang::Art::video: return QStringLiteral("video");
  }
  return {};
}

// kodiere puts these fields into the message's own object, where an equal key overwrites: none may
// be called id, isMine, text or art.
QJsonObject anhangFelder(const Anhang& a) {
  QJsonObject felder{{"name", a.name}};
  switch (a.art) {
    case Anhang::Art::datei:
      felder.insert(QLatin1String("filename"), a.filename);
      felder.insert(QLatin1String("mimeType"), a.mimeType);
      break;
    case Anhang::Art::sprache:
      felder.insert(QLatin1String("waveform"), QString::fromLatin1(a.waveform.toBase64()));
      felder.insert(QLatin1String("durationSecs"), a.durationSecs);
      break;
    case Anhang::Art::video:
      felder.insert(QLatin1String("durationSecs"), a.durationSecs);
      felder.insert(QLatin1String("poster"), a.poster);
      break;
  }
  return felder;
}

// An entry whose file fields do not fit its art is kept as its stand-in text.
std::optional<Anhang> anhangAus(const QString& art, const QJsonObject& o) {
  Anhang a;
  if (art == QLatin1String("file")) {
    a.art = Anhang::Art::datei;
  } else if (art == QLatin1String("voice")) {
    a.art = Anhang::Art::sprache;
  } else if (art == QLatin1String("video")) {
    a.art = Anhang::Art::video;
  } else {
    // Plain text messages end here as well, as do entries without an art.
    return std::nullopt;
  }
  const QJsonValue name = o.value(QLatin1String("name"));
  const QJsonValue dauer = o.value(QLatin1String("durationSecs"));
  if (!name.isString() || name.toString().isEmpty()) return std::nullopt;
  a.name = name.toString();
  switch (a.art) {
    case Anhang::Art::datei: {
      const QJsonValue filename = o.value(QLatin1String("filename"));
      const QJsonValue mime = o.value(QLatin1String("mimeType"));
      if (!filename.isString() || !mime.isString()) return std::nullopt;
      a.filename = filename.toString();
      a.mimeType = mime.toString();
      break;
    }
    case Anhang::Art::sprache: {
      const QJsonValue welle = o.value(QLatin1String("waveform"));
      if (!welle.isString() || !dauer.isDouble()) return std::nullopt;
      // Strict decoding: the lenient form would skip bad characters and hand back a different
      // waveform. An empty one is accepted.
      auto gelesen = QByteArray::fromBase64Encoding(welle.toString().toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
      if (!gelesen) return std::nullopt;
      a.waveform = *gelesen;
      a.durationSecs = dauer.toDouble();
      break;
    }
    case Anhang::Art::video: {
      const QJsonValue poster = o.value(QLatin1String("poster"));
      if (!dauer.isDouble() || !poster.isBool()) return std::nullopt;
      a.durationSecs = dauer.toDouble();
      a.poster = poster.toBool();
      break;
    }
  }
  return a;
}

}  // namespace

// Gesperrt means no key could be had for now, KeineDatei that there is no usable one. Without
// anlegen the key store is only read, so merely loading a history never creates a key.
std::variant<Schluessel, KeineDatei, Gesperrt> schluessel(const Schluesselbund& bund,
                                                          const QString& namensraum, bool anlegen) {
  const std::string kontoName = konto(kVerlaufKey, namensraum);
  const auto neu = []() -> std::optional<QByteArray> {
    if (sodium_init() < 0) return std::nullopt;
    QByteArray bytes(kSchluesselLaenge, '\0');
    randombytes_buf(bytes.data(), static_cast<std::size_t>(bytes.size()));
    return bytes;
  };
  auto lesung = bund.lies(kontoName);
  if (std::holds_alternative<keychain::Gesperrt>(lesung)) return Gesperrt{};
  if (std::holds_alternative<keychain::Fehlt>(lesung)) {
    if (!anlegen) return KeineDatei{};
    const auto bytes = neu();
    if (!bytes) return Gesperrt{};
    // Never replace a key: a file sealed under it would be lost.
    if (bund.legeAnWennFrei(hexString(*bytes).toStdString(), kontoName)) return alsBytes(*bytes);
    // No entry was made here. If another writer took the name first, its key is the one both must
    // use, so it is read back instead of going on with the unsaved one.
    lesung = bund.lies(kontoName);
  }
  const auto* wert = std::get_if<keychain::Wert>(&lesung);
  if (!wert) return Gesperrt{};
  const auto bytes = ausHexString(QString::fromStdString(wert->text));
  if (bytes && bytes->size() == static_cast<qsizetype>(kSchluesselLaenge)) return alsBytes(*bytes);
  // A value that is no key opens nothing: it may give way to one that does.
  if (!anlegen) return KeineDatei{};
  const auto ersatz = neu();
  // Unlike the path for a missing entry, set overwrites what is there. The new key is returned
  // only once it is stored; otherwise files would be sealed under a key nobody keeps.
  if (!ersatz || !bund.set(hexString(*ersatz).toStdString(), kontoName)) return KeineDatei{};
  return alsBytes(*ersatz);
}

// An empty string means no private folder could be had, and callers must check for it before
// building a path. The outer folder comes first, since mkdir makes one level at a time.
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
  return o + QLatin1String("/verlauf-") + stamm(namensraum, conversationId) +
         QLatin1String(".json");
}

QString anhangOrdner(const QString& namensraum, std::int64_t conversationId) {
  const QString o = ordner();
  if (o.isEmpty()) return {};
  const QString pfad = o + QLatin1String("/anhaenge-") + stamm(namensraum, conversationId);
  return privat(pfad) ? pfad : QString();
}

// Unlike anhangOrdner this does not create the folder, so looking for pieces leaves no empty one
// behind; stueckSichern creates it when there is something to store.
QString stueckOrdner(const QString& namensraum, std::int64_t conversationId) {
  const QString o = ordner();
  if (o.isEmpty()) return {};
  return o + QLatin1String("/teile-") + stamm(namensraum, conversationId);
}

// Takes a path or a bare name. Twelve digits stay far below the 64-bit limit, so the conversion
// cannot overflow.
std::optional<std::uint64_t> stueckNummer(const QString& datei) {
  const auto treffer = stueckMuster().match(QFileInfo(datei).fileName());
  if (!treffer.hasMatch()) return std::nullopt;
  return treffer.captured(1).toULongLong();
}

QStringList stuecke(const QString& namensraum, std::int64_t conversationId) {
  const QString pfad = stueckOrdner(namensraum, conversationId);
  if (pfad.isEmpty()) return {};
  QStringList dateien;
  // The numbers have one width: the names sort as the numbers do.
  for (const QString& name : QDir(pfad).entryList(QDir::Files, QDir::Name)) {
    // Other names are passed over, such as a temporary file left by an interrupted write.
    if (stueckNummer(name)) dateien << pfad + '/' + name;
  }
  return dateien;
}

bool stueckSichern(const Schluessel& key, const QString& namensraum, std::int64_t conversationId,
                   std::uint64_t nummer, const Verlauf& neue) {
  const QString pfad = stueckOrdner(namensraum, conversationId);
  if (pfad.isEmpty() || !privat(pfad)) return false;
  // Number 42 becomes 000000000042.json. Numbers must stay below 10^12: a thirteenth digit would
  // no longer match stueckMuster, and the piece would not be read. An existing piece of the same
  // number is replaced.
  return versiegle(key, kodiere(neue),
                   pfad + '/' + QStringLiteral("%1.json").arg(nummer, 12, 10, QLatin1Char('0')));
}

// The target must be sorted by ascending id, which dekodiere does not check; the additions may
// come in any order. On equal ids the entry already there stays: 3, 7 with 5, 7 gives 3, 5, 7 with
// the first 7. A piece already contained in the whole file therefore does no harm when read again.
void einfuegen(Verlauf& eintraege, const Verlauf& dazu) {
  for (const auto& e : dazu) {
    const auto pos =
        std::lower_bound(eintraege.begin(), eintraege.end(), e.id,
                         [](const GesicherteNachricht& m, std::int64_t id) { return m.id < id; });
    if (pos != eintraege.end() && pos->id == e.id) continue;
    eintraege.insert(pos, e);
  }
}

// On false the earlier pieces are already merged in, so the caller must drop the list, as lade
// does.
bool stueckeDazu(Verlauf& eintraege, const Schluessel& key, const QString& namensraum,
                 std::int64_t conversationId) {
  for (const QString& datei : stuecke(namensraum, conversationId)) {
    const auto klar = entsiegle(key, datei);
    const auto stueck = klar ? dekodiere(*klar) : std::nullopt;
    if (!stueck) return false;
    einfuegen(eintraege, *stueck);
  }
  return true;
}

// Direction and poster are part of the name: own message 17 gives aus-17 and aus-17-poster, a
// received one ein-17.
QString anhangDatei(const QString& anhangOrdner, std::int64_t id, bool isMine, bool poster) {
  return anhangOrdner + (isMine ? QLatin1String("/aus-") : QLatin1String("/ein-")) +
         QString::number(id) + (poster ? QLatin1String("-poster") : QLatin1String(""));
}

QByteArray kodiere(const Verlauf& eintraege) {
  QJsonArray liste;
  for (const auto& e : eintraege) {
    // The cast picks the integer form of a JSON value; as a double, ids beyond 2^53 would be
    // rounded. An unreadable entry keeps its id and direction but loses text and attachment.
    QJsonObject o{{"id", static_cast<qint64>(e.id)},
                  {"isMine", e.isMine},
                  {"text", e.unlesbar ? QString() : e.text},
                  {"art", e.unlesbar ? QStringLiteral("unlesbar")
                          : e.anhang ? artName(e.anhang->art)
                                     : QStringLiteral("text")}};
    if (e.anhang && !e.unlesbar) {
      const QJsonObject felder = anhangFelder(*e.anhang);
      for (auto it = felder.begin(); it != felder.end(); ++it) o.insert(it.key(), it.value());
    }
    liste.append(o);
  }
  return QJsonDocument(liste).toJson(QJsonDocument::Compact);
}

// Strict about the list and the basic fields, where one bad entry rejects everything, but lenient
// about attachments, which fall back to the text. An empty array is a valid empty history, not a
// failure.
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
    // A missing or null art counts as text.
    if (!art.isUndefined() && !art.isNull() && !art.isString()) return std::nullopt;
    const bool unlesbar = art.toString() == QLatin1String("unlesbar");
    // isDouble above holds for whole numbers too, and toInteger returns the full 64 bits.
    eintraege.push_back({id.toInteger(), mine.toBool(), unlesbar ? QString() : text.toString(),
                         unlesbar, unlesbar ? std::nullopt : anhangAus(art.toString(), o)});
  }
  return eintraege;
}

Lesung lade(const Schluesselbund& bund, const QString& namensraum, std::int64_t conversationId) {
  const QString pfad = datei(namensraum, conversationId);
  const bool ganzes = !pfad.isEmpty() && QFile::exists(pfad);
  // With nothing on disk the key store is not asked at all.
  if (!ganzes && stuecke(namensraum, conversationId).isEmpty()) return KeineDatei{};
  std::optional<QJsonObject> objekt;
  // Checked before the key, so a damaged envelope is reported as unreadable even while the key
  // store is locked.
  if (ganzes && !(objekt = huelleLesen(pfad))) return Unlesbar{};
  auto key = schluessel(bund, namensraum, false);
  if (std::holds_alternative<Gesperrt>(key)) return Gesperrt{};
  // Files without a usable key are unreadable, not absent: KeineDatei would make the stored
  // history look like a new, empty one.
  if (!std::holds_alternative<Schluessel>(key)) return Unlesbar{};
  const auto& k = std::get<Schluessel>(key);
  // Starts as an empty history, not as nullopt, because pieces may exist without a whole file.
  std::optional<Verlauf> eintraege = Verlauf{};
  if (objekt) {
    const auto klar = oeffne(*objekt, k);
    eintraege = klar ? dekodiere(*klar) : std::nullopt;
  }
  // A piece that cannot be opened makes the history unreadable as a whole:
  // shown without it, its messages would be taken for new ones.
  if (!eintraege || !stueckeDazu(*eintraege, k, namensraum, conversationId)) return Unlesbar{};
  // k points into key, so the key is moved out only here, after its last use.
  return Gelesen{std::move(*eintraege), std::move(std::get<Schluessel>(key))};
}

// Replaces the whole file and leaves the pieces alone. lade merges them in again, so an entry
// dropped from the list comes back as long as a piece still holds it.
Sicherung sichere(const Schluessel& key, const QString& namensraum, std::int64_t conversationId,
                  const Verlauf& eintraege) {
  const QString pfad = datei(namensraum, conversationId);
  if (pfad.isEmpty()) return Sicherung::fehlgeschlagen;
  return versiegle(key, kodiere(eintraege), pfad) ? Sicherung::gesichert
                                                  : Sicherung::fehlgeschlagen;
}

std::optional<QString> beiseitelegen(const QString& namensraum, std::int64_t conversationId) {
  const QString o = ordner();
  if (o.isEmpty()) return std::nullopt;
  const QString name = stamm(namensraum, conversationId);
  const QString ganzes = o + QLatin1String("/verlauf-") + name + QLatin1String(".json");
  const QString teile = o + QLatin1String("/teile-") + name;
  const QString zeit = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  for (int n = 1; n <= kBeiseiteVersuche; ++n) {
    // The first try carries no number, the second in the same second ends in -2. Whole file and
    // pieces share the suffix, so a name counts as free only when neither is taken.
    const QString zusatz = QStringLiteral(".unlesbar-") + zeit +
                           (n > 1 ? QLatin1Char('-') + QString::number(n) : QString());
    const QString neu = QLatin1String("verlauf-") + name + zusatz + QLatin1String(".json");
    if (QFileInfo::exists(o + '/' + neu) || QFileInfo::exists(teile + zusatz)) continue;
    // Renaming never replaces a file that is there.
    const bool mitGanzem = QFileInfo::exists(ganzes);
    // Moved first: if this fails, nothing has changed place yet.
    if (mitGanzem && !QFile::rename(ganzes, o + '/' + neu)) return std::nullopt;
    if (QFileInfo::exists(teile) && !QDir().rename(teile, teile + zusatz) && !mitGanzem)
      return std::nullopt;
    // Its files go with it; what stays behind is never read under the new
    // history's ids again.
    const QString anhaenge = o + QLatin1String("/anhaenge-") + name;
    if (QFileInfo::exists(anhaenge)) QDir().rename(anhaenge, anhaenge + zusatz);
    // Names the whole file if there was one, otherwise the folder of the pieces; both without
    // their path.
    return mitGanzem ? neu : QFileInfo(teile + zusatz).fileName();
  }
  return std::nullopt;
}

// huelle runs before schreibeAtomar is entered, so a failed encryption leaves the existing file as
// it was.
bool versiegle(const Schluessel& key, const QByteArray& klar, const QString& pfad) {
  try {
    return schreibeAtomar(pfad, huelle(key, klar));
  } catch (...) {
    return false;
  }
}

// Gives one answer for a missing file, a foreign format and a failed decryption. lade calls the
// two steps itself for the whole file, since it needs the key only after the first.
std::optional<QByteArray> entsiegle(const Schluessel& key, const QString& pfad) {
  const auto objekt = huelleLesen(pfad);
  if (!objekt) return std::nullopt;
  return oeffne(*objekt, key);
}

}  // namespace tavrin_app::e2e::verlauf
