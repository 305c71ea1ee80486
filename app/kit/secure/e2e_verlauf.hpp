#pragma once
// The history of one secure chat at rest: a JSON array of its messages,
// sealed with AES-256-GCM under a random key that lives in the secret store,
// one key per storage namespace. What a receive pass adds is appended as a
// piece of its own beside the whole (sealed the same way), so that storing a
// pass costs what it added, not the whole history; the whole is written anew
// now and then and takes the pieces in. Reading joins them by message id. The files of its
// pictures, files, voice and video messages lie sealed under the same key in a folder beside it, so
// that they come back after a restart and go wherever the history goes. Everything is replaced
// atomically in a private folder (0700, files 0600); plain text never reaches the disk, and a
// locked store is reported, never worked around.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "secure/e2e_ablage.hpp"

namespace tavrin_app::e2e {

// What the history keeps of a message with a file besides its id.
struct Anhang {
  enum class Art { datei, sprache, video };
  Art art = Art::datei;
  // The name the file is shown under on this device again (its extension
  // tells the desktop what opens it).
  QString name;
  QString filename;         // datei: as the sender named it
  QString mimeType;         // datei
  QByteArray waveform;      // sprache
  double durationSecs = 0;  // sprache, video
  bool poster = false;      // video
  friend bool operator==(const Anhang&, const Anhang&) = default;
};

struct GesicherteNachricht {
  std::int64_t id = 0;
  bool isMine = false;
  // For a message with a file a readable stand-in, which versions that keep
  // only texts show.
  QString text;
  bool unlesbar = false;
  std::optional<Anhang> anhang;
  friend bool operator==(const GesicherteNachricht&, const GesicherteNachricht&) = default;
};
using Verlauf = std::vector<GesicherteNachricht>;

namespace verlauf {

using Schluessel = std::vector<std::uint8_t>;

struct KeineDatei {};
struct Gesperrt {};
// The file is there but cannot be opened: no key, another key, damaged.
struct Unlesbar {};
struct Gelesen {
  Verlauf eintraege;
  Schluessel schluessel;
};
using Lesung = std::variant<Gelesen, KeineDatei, Gesperrt, Unlesbar>;

enum class Sicherung { gesichert, fehlgeschlagen };

// "<data home>/TavrinMessenger/e2e", created private when missing; empty
// when it cannot be made.
QString ordner();
// The file of a chat in a storage namespace.
QString datei(const QString& namensraum, std::int64_t conversationId);
// The folder of its sealed files, created private when missing; empty when
// it cannot be made.
QString anhangOrdner(const QString& namensraum, std::int64_t conversationId);
// The folder of its pieces (not created here).
QString stueckOrdner(const QString& namensraum, std::int64_t conversationId);
// The files of its pieces, oldest first.
QStringList stuecke(const QString& namensraum, std::int64_t conversationId);
// Writes piece number `nummer` (sealed, atomically, through to the disk);
// false when it is not there.
bool stueckSichern(const Schluessel& key, const QString& namensraum, std::int64_t conversationId,
                   std::uint64_t nummer, const Verlauf& neue);
// The number a piece file carries; none for any other file.
std::optional<std::uint64_t> stueckNummer(const QString& datei);
// Adds `dazu` to `eintraege` as the chat adds new messages: in id order, an
// id already there once is not added again.
void einfuegen(Verlauf& eintraege, const Verlauf& dazu);
// Adds the pieces on disk to `eintraege`; false when one cannot be opened.
bool stueckeDazu(Verlauf& eintraege, const Schluessel& key, const QString& namensraum,
                 std::int64_t conversationId);
// Where the sealed file of a message (or its video's poster) lies in that
// folder.
QString anhangDatei(const QString& anhangOrdner, std::int64_t id, bool isMine, bool poster);

// The history key of a namespace. `anlegen` makes and stores one when there
// is none, or when what is stored is no key; a key is never replaced.
// KeineDatei: no key there.
std::variant<Schluessel, KeineDatei, Gesperrt> schluessel(const Schluesselbund& bund,
                                                          const QString& namensraum, bool anlegen);

Lesung lade(const Schluesselbund& bund, const QString& namensraum, std::int64_t conversationId);
Sicherung sichere(const Schluessel& key, const QString& namensraum, std::int64_t conversationId,
                  const Verlauf& eintraege);

// Moves an unreadable history and its files aside under a new name that
// nothing reads (never deleting them); the new file name, or none when the
// move failed.
std::optional<QString> beiseitelegen(const QString& namensraum, std::int64_t conversationId);

// Any thread. The bytes sealed and written atomically (0600) to `pfad`.
bool versiegle(const Schluessel& key, const QByteArray& klar, const QString& pfad);
// Any thread. The bytes of a sealed file, or none.
std::optional<QByteArray> entsiegle(const Schluessel& key, const QString& pfad);

// The plain JSON form inside the seal; an absent result when it does not
// decode.
QByteArray kodiere(const Verlauf& eintraege);
std::optional<Verlauf> dekodiere(const QByteArray& json);

}  // namespace verlauf

// Where a chat keeps the files of its messages at rest.
struct Siegel {
  verlauf::Schluessel schluessel;
  QString anhangOrdner;  // verlauf::anhangOrdner of the chat
};

}  // namespace tavrin_app::e2e
