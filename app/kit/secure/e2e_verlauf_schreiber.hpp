#pragma once
// A chat's history written off the main thread. A save hands the state over
// and returns at once; one write runs at a time, and of the states handed
// over meanwhile only the newest is written (each is the whole history). Until
// it is on disk the newest state is at hand, so that the chat opened again
// shows it. Writes run on the session's pool, which quitting waits for.
#include <QThreadPool>
#include <cstdint>
#include <memory>
#include <mutex>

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

  // Made with std::make_shared only.
  VerlaufSchreiber() = default;

  void sichere(QThreadPool& pool, std::shared_ptr<const Stand> stand);
  // The newest state handed over that may not be on disk yet.
  std::shared_ptr<const Stand> ausstehend() const;
  // How many writes reached the disk (tests and benchmarks).
  int geschrieben() const;

 private:
  void schreibe();

  mutable std::mutex mutex_;
  std::shared_ptr<const Stand> naechster_;
  std::shared_ptr<const Stand> imGange_;
  bool laeuft_ = false;
  int geschrieben_ = 0;
};

}  // namespace tavrin_app::e2e
