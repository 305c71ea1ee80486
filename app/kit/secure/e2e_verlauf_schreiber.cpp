#include "secure/e2e_verlauf_schreiber.hpp"

#include <utility>

namespace tavrin_app::e2e {

void VerlaufSchreiber::sichere(QThreadPool& pool, std::shared_ptr<const Stand> stand) {
  {
    const std::lock_guard lock(mutex_);
    naechster_ = std::move(stand);
    if (laeuft_) return;
    laeuft_ = true;
  }
  pool.start([self = shared_from_this()] { self->schreibe(); });
}

std::shared_ptr<const VerlaufSchreiber::Stand> VerlaufSchreiber::ausstehend() const {
  const std::lock_guard lock(mutex_);
  return naechster_ ? naechster_ : imGange_;
}

int VerlaufSchreiber::geschrieben() const {
  const std::lock_guard lock(mutex_);
  return geschrieben_;
}

void VerlaufSchreiber::schreibe() {
  while (true) {
    std::shared_ptr<const Stand> stand;
    {
      const std::lock_guard lock(mutex_);
      if (imGange_) ++geschrieben_;
      imGange_.reset();
      if (!naechster_) {
        laeuft_ = false;
        return;
      }
      imGange_ = std::exchange(naechster_, nullptr);
      stand = imGange_;
    }
    // A failed write is not retried here: the next save writes the whole
    // history again.
    verlauf::sichere(stand->schluessel, stand->namensraum, stand->conversationId, stand->eintraege);
  }
}

}  // namespace tavrin_app::e2e
