#pragma once
// The key state of one device account, shared by every open secure chat of
// the same key namespace, and the session's register of the living states.
// Main thread only: the busy flag is a plain Boolean whose test-and-set the
// main thread orders.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace tavrin_app::e2e {

struct KryptoStand {
  QByteArray pickleKey;
  std::string accountPickle;
  std::int64_t myAccountId = 0;
  std::string myIdentityCurve25519;
  std::map<std::int64_t, std::string> sessions;
  // Held by whoever works on copies of the pickles off the main thread, from
  // the copy until the results are committed or dropped.
  bool kryptoBelegt = false;
  // The fields hold the namespace's stored or newly created account.
  bool geladen = false;
};

// Never keeps a state alive: a state lives as long as a chat holds it.
class KryptoRegister {
 public:
  // The living state of the namespace, or a new empty one registered now.
  std::shared_ptr<KryptoStand> fuer(const QString& namensraum);
  // Registered entries, dead ones included until the next lookup prunes them.
  std::size_t eintraege() const { return offen_.size(); }

 private:
  std::map<QString, std::weak_ptr<KryptoStand>> offen_;
};

}  // namespace tavrin_app::e2e
