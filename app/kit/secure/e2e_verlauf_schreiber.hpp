#pragma once
// A chat's history written off the main thread. A receive pass appends what
// it added as a piece, on disk before the pass acknowledges anything. The
// whole history is handed over now and then and written in the background:
// one write at a time, and of the states handed over meanwhile only the
// newest (each is the whole history); once it is on disk, the pieces whose
// messages it holds go. Until then the newest state is at hand, so that the
// chat opened again shows it. Writes run on the session's pool, which
// quitting waits for.
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "secure/e2e_verlauf.hpp"

namespace tavrin_app::e2e {

class VerlaufSchreiber : public std::enable_shared_from_this<VerlaufSchreiber> {
 public:
  struct Stand {
    verlauf::Schluessel schluessel;
    QString namensraum;
    std::int64_t conversationId = 0;
    Verlauf eintraege;
  };

  // Made with std::make_shared only; the history of that chat.
  VerlaufSchreiber(QString namensraum, std::int64_t conversationId);

  void sichere(QThreadPool& pool, std::shared_ptr<const Stand> stand);
  // The newest state handed over that may not be on disk yet.
  std::shared_ptr<const Stand> ausstehend() const;

  // Any thread. `neue` appended after what is stored; true once it is on
  // disk, written through.
  bool anhaengen(const verlauf::Schluessel& key, const Verlauf& neue);
  // The pieces beside the whole history, as far as this run has counted
  // them; never waits (a join may hold the pieces a while).
  int stuecke() const { return stuecke_.load(); }

 private:
  void schreibe();
  // Removes the pieces whose every message `stand` holds.
  void stueckeAufnehmen(const Stand& stand);
  // Under stueckSperre_: what the folder holds, read once.
  void stueckeZaehlen();

  const QString namensraum_;
  const std::int64_t conversationId_;
  mutable std::mutex mutex_;
  std::shared_ptr<const Stand> naechster_;
  std::shared_ptr<const Stand> imGange_;
  bool laeuft_ = false;
  // Pieces: appended and taken in one at a time.
  std::mutex stueckSperre_;
  std::optional<std::uint64_t> naechsteNummer_;
  std::atomic<int> stuecke_{0};
};

}  // namespace tavrin_app::e2e
