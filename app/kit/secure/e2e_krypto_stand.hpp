#pragma once
// The key state of one device account, shared by every open secure chat of
// the same key namespace, and the session's register of the living states.
// Main thread only: the busy flag is a plain Boolean whose test-and-set the
// main thread orders.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "secure/e2e_anmeldung.hpp"
#include "secure/e2e_verlauf_schreiber.hpp"

namespace tavrin_app {
class E2EChatService;
}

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
  // The store refused the last account pickle: the next commit writes again.
  bool pickleUngesichert = false;
  // The sign-in the server last confirmed the account under; the workers
  // that hold the busy flag read and renew it.
  std::shared_ptr<KontoAnmeldung> anmeldung = std::make_shared<KontoAnmeldung>();
  // Called, in order, each time the busy flag is given back: the chats whose
  // sends wait for it. Each is called once.
  std::vector<std::function<void()>> weckrufe;
};

// Never keeps a state alive: a state lives as long as a chat holds it. It
// does keep the chats whose window has gone while work of theirs was still
// under way, until that work is committed or a new window of the same chat
// takes its chat back; they go with the session.
class KryptoRegister {
 public:
  KryptoRegister();
  ~KryptoRegister();
  KryptoRegister(const KryptoRegister&) = delete;
  KryptoRegister& operator=(const KryptoRegister&) = delete;

  // The living state of the namespace, or a new empty one registered now.
  std::shared_ptr<KryptoStand> fuer(const QString& namensraum);
  // Registered entries, dead ones included until the next lookup prunes them.
  std::size_t eintraege() const { return offen_.size(); }

  void verweilen(const QString& chat, std::unique_ptr<E2EChatService> dienst);
  // A chat of that key that outlived its window; none when there is none.
  std::unique_ptr<E2EChatService> zuruecknehmen(const QString& chat);
  // A lingering chat whose work is over goes (later, never inside its own call).
  void beenden(const E2EChatService* dienst);
  // The server was removed: no window of its chats comes back. Every
  // lingering chat of it without work goes now, the others when their work
  // is done; what they hold for a window goes with them.
  void serverEntfernt(const QString& server);
  std::size_t verweilende() const { return verweilend_.size(); }

  // The writer of a chat's history in a storage namespace, shared by every
  // chat that writes it; it lives while a chat or a pass holds it or a write
  // of it runs.
  std::shared_ptr<VerlaufSchreiber> verlaufSchreiber(const QString& namensraum,
                                                     std::int64_t conversationId);
  // The newest state of that history not yet on disk, if a writer has one.
  std::shared_ptr<const VerlaufSchreiber::Stand> ausstehenderVerlauf(const QString& namensraum,
                                                                     std::int64_t conversationId);

 private:
  std::map<QString, std::weak_ptr<VerlaufSchreiber>> schreiber_;
  std::map<QString, std::weak_ptr<KryptoStand>> offen_;
  std::multimap<QString, std::unique_ptr<E2EChatService>> verweilend_;
};

}  // namespace tavrin_app::e2e
