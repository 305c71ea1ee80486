#pragma once
// Where the secure chat keeps its state: the secret store for the account's
// pickle and pickle key, the settings store for ids, identity keys, session
// pickles, failure tables and owner markers. Namespaces name every item; this
// file chooses between them when a chat starts and copies a key set from an
// older namespace into a newer one. Main thread only, but for the static
// reads and writes of the settings store, which a receive pass makes on its
// worker while it holds the busy flag.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "secure/e2e_durchgang.hpp"
#include "session/keychain.hpp"

namespace tavrin_app::e2e {

// Prefixes of the stored items; a namespace follows each.
inline constexpr std::string_view kPickleKey = "e2e.pickle_key.";
inline constexpr std::string_view kAccountPickle = "e2e.account_pickle.";
inline constexpr std::string_view kVerlaufKey = "e2e.verlauf_key.";
inline constexpr char kAccountId[] = "e2e.account_id.";
inline constexpr char kIdentity[] = "e2e.identity_curve25519.";
inline constexpr char kSessions[] = "e2e.sessions.";
// Device account id to the Curve25519 identity key its session was made
// with, in the form of the sessions map.
inline constexpr char kSitzungsIdentitaet[] = "e2e.session_identity_curve25519.";
inline constexpr char kFehlversuche[] = "e2e.fehlversuche.";
inline constexpr char kBesitzer[] = "e2e.altbestand_besitzer.";

// The secret store as the secure chat reaches it. The application uses the
// desktop's store; a test may wrap it to count or refuse.
struct Schluesselbund {
  std::function<keychain::Lesung(std::string_view key)> lies = keychain::lies;
  std::function<bool(std::string_view value, std::string_view key)> set = keychain::set;
  std::function<keychain::Auskunft(std::string_view key)> auskunft = keychain::auskunft;
  std::function<bool(std::string_view value, std::string_view key)> legeAnWennFrei =
      keychain::legeAnWennFrei;
  std::function<std::optional<std::vector<std::string>>(std::string_view prefix)> kontenMitPraefix =
      keychain::kontenMitPraefix;
};

std::string konto(std::string_view praefix, const QString& namensraum);

// A settings key with the namespace escaped, so that the "//" of a server
// address does not split it into groups.
QString einstellung(const char* praefix, const QString& namensraum);
// The namespaces stored under a settings prefix.
QStringList namensraeumeUnter(const char* praefix);

// The reference clock's "distant past": a failure of the older table form
// counts at once.
inline constexpr double kFerneVergangenheit = -63114076800.0;

struct Namenswahl {
  QString namensraum;
  QStringList weitere;
  bool gesperrt = false;
};

enum class Satz { vollstaendig, unvollstaendig, gesperrt };

class Ablage {
 public:
  explicit Ablage(std::shared_ptr<const Schluesselbund> bund);

  const Schluesselbund& bund() const { return *bund_; }
  std::shared_ptr<const Schluesselbund> bundGeteilt() const { return bund_; }

  // Whether pickle key and account pickle of the namespace are both there;
  // the second is asked only when the first is.
  Satz satz(const QString& namensraum) const;
  Namenswahl waehleNamensraum(const QString& server) const;
  bool zielKopierbar(const QString& von, const QString& nach) const;
  bool kopiereSatz(const QString& von, const QString& nach) const;

  static bool altbestandLesbar(const QString& namensraum, std::int64_t userId);
  static std::optional<Fehlversuche> leseFehlversuche(const QString& key);
  // False when the settings store did not take the write.
  static bool speichereFehlversuche(const QString& key, const Fehlversuche& tabelle);
  static std::map<std::int64_t, std::string> loadSessions(const QString& key);
  // False when the settings store did not take the write.
  static bool saveSessions(const QString& key, const std::map<std::int64_t, std::string>& sessions);
  // The identity keys of `neu` over those stored under `key` (a sessions
  // map's form); false when the settings store did not take the write.
  static bool merkeIdentitaeten(const QString& key, const std::map<std::int64_t, std::string>& neu);

 private:
  std::shared_ptr<const Schluesselbund> bund_;
};

}  // namespace tavrin_app::e2e
