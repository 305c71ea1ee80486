#pragma once
// The text history of one secure chat at rest: a JSON array of its text and
// unreadable messages, sealed with AES-256-GCM under a random key that lives
// in the secret store, one key per storage namespace. The file is replaced
// atomically in a private folder (0700, files 0600); plain text never
// reaches the disk, and a locked store is reported, never worked around.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <variant>
#include <vector>

#include "secure/e2e_ablage.hpp"

namespace tavrin_app::e2e {

struct GesicherteNachricht {
  std::int64_t id = 0;
  bool isMine = false;
  QString text;
  bool unlesbar = false;
  friend bool operator==(const GesicherteNachricht&, const GesicherteNachricht&) = default;
};
using Verlauf = std::vector<GesicherteNachricht>;

namespace verlauf {

struct KeineDatei {};
struct Gesperrt {};
// The file is there but cannot be opened: no key, another key, damaged.
struct Unlesbar {};
using Lesung = std::variant<Verlauf, KeineDatei, Gesperrt, Unlesbar>;

enum class Sicherung { gesichert, gesperrt, fehlgeschlagen };

// "<data home>/TavrinMessenger/e2e", created private when missing; empty
// when it cannot be made.
QString ordner();
// The file of a chat in a storage namespace.
QString datei(const QString& namensraum, std::int64_t conversationId);

Lesung lade(const Schluesselbund& bund, const QString& namensraum, std::int64_t conversationId);
Sicherung sichere(const Schluesselbund& bund, const QString& namensraum,
                  std::int64_t conversationId, const Verlauf& eintraege);

// The plain JSON form inside the seal; an absent result when it does not
// decode.
QByteArray kodiere(const Verlauf& eintraege);
std::optional<Verlauf> dekodiere(const QByteArray& json);

}  // namespace verlauf
}  // namespace tavrin_app::e2e
