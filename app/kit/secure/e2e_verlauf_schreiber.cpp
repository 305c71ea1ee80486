#include "secure/e2e_verlauf_schreiber.hpp"

#include <QFile>
#include <algorithm>
#include <set>
#include <utility>

namespace tavrin_app::e2e {

VerlaufSchreiber::VerlaufSchreiber(QString namensraum, std::int64_t conversationId)
    : namensraum_(std::move(namensraum)), conversationId_(conversationId) {}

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

void VerlaufSchreiber::schreibe() {
  while (true) {
    std::shared_ptr<const Stand> stand;
    {
      const std::lock_guard lock(mutex_);
      imGange_.reset();
      if (!naechster_) {
        laeuft_ = false;
        return;
      }
      imGange_ = std::exchange(naechster_, nullptr);
      stand = imGange_;
    }
    // A failed write is not retried here: the next save writes the whole
    // history again, and the pieces stay until one is on disk.
    if (verlauf::sichere(stand->schluessel, stand->namensraum, stand->conversationId,
                         stand->eintraege) == verlauf::Sicherung::gesichert)
      stueckeAufnehmen(*stand);
  }
}

void VerlaufSchreiber::stueckeZaehlen() {
  if (naechsteNummer_) return;
  std::uint64_t hoechste = 0;
  const QStringList dateien = verlauf::stuecke(namensraum_, conversationId_);
  for (const QString& datei : dateien) hoechste = std::max(hoechste, *verlauf::stueckNummer(datei));
  naechsteNummer_ = hoechste + 1;
  stuecke_ = static_cast<int>(dateien.size());
}

bool VerlaufSchreiber::anhaengen(const verlauf::Schluessel& key, const Verlauf& neue) {
  const std::lock_guard lock(stueckSperre_);
  stueckeZaehlen();
  if (!verlauf::stueckSichern(key, namensraum_, conversationId_, *naechsteNummer_, neue))
    return false;
  ++*naechsteNummer_;
  ++stuecke_;
  return true;
}

// A piece written after the state was taken holds a message it lacks and
// stays; reading joins it in again.
void VerlaufSchreiber::stueckeAufnehmen(const Stand& stand) {
  // By id alone, as reading joins them.
  std::set<std::int64_t> gehalten;
  for (const auto& e : stand.eintraege) gehalten.insert(e.id);
  const std::lock_guard lock(stueckSperre_);
  stueckeZaehlen();
  for (const QString& datei : verlauf::stuecke(stand.namensraum, stand.conversationId)) {
    const auto klar = verlauf::entsiegle(stand.schluessel, datei);
    const auto stueck = klar ? verlauf::dekodiere(*klar) : std::nullopt;
    if (!stueck) continue;
    const bool aufgenommen = std::all_of(stueck->begin(), stueck->end(),
                                         [&](const auto& e) { return gehalten.count(e.id) > 0; });
    if (aufgenommen && QFile::remove(datei)) --stuecke_;
  }
}

}  // namespace tavrin_app::e2e
