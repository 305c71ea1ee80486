#include "secure/e2e_chat_service.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <algorithm>
#include <map>
#include <set>

#include "media/private_folder.hpp"
#include "secure/e2e_dateiname.hpp"
#include "secure/e2e_verlauf.hpp"
#include "secure/e2e_verlauf_schreiber.hpp"
#include "tasks/core_task.hpp"
#include "voice/voice_format.hpp"

// The chat's history on the service: read once before anything is written
// over it, set aside when it cannot be opened, and the files of its messages
// sealed beside it and opened again after a restart.
namespace tavrin_app {

namespace {

using e2e::verlauf::Gelesen;
using e2e::verlauf::KeineDatei;
using e2e::verlauf::Schluessel;
using Msg = E2EChatService::Msg;

const QString kNichtBeiseiteText = QStringLiteral(
    "Der gespeicherte Verlauf ließ sich weder öffnen noch beiseitelegen; er bleibt unverändert "
    "erhalten. Bitte den verschlüsselten Chat später erneut öffnen.");

QString beiseiteText(const QString& datei) {
  return QStringLiteral(
             "Der gespeicherte Verlauf ließ sich nicht öffnen. Er wurde unverändert "
             "als „") +
         datei +
         QStringLiteral("“ beiseitegelegt; neue Nachrichten kommen in einen neuen Verlauf.");
}

// The file a message shows and its video's poster.
std::pair<QUrl, std::optional<QUrl>> orteVon(const Msg::Kind& kind) {
  if (const auto* f = std::get_if<Msg::File>(&kind)) return {f->localURL, std::nullopt};
  if (const auto* v = std::get_if<Msg::Voice>(&kind)) return {v->localURL, std::nullopt};
  if (const auto* v = std::get_if<Msg::Video>(&kind)) return {v->localURL, v->posterURL};
  return {};
}

Msg::Kind kindAus(const e2e::Anhang& a) {
  switch (a.art) {
    case e2e::Anhang::Art::datei: return Msg::File{QUrl(), a.filename, a.mimeType};
    case e2e::Anhang::Art::sprache: return Msg::Voice{QUrl(), a.waveform, a.durationSecs};
    case e2e::Anhang::Art::video: return Msg::Video{QUrl(), std::nullopt, a.durationSecs};
  }
  return Msg::Unlesbar{};
}

// What a version that keeps only texts shows of it.
QString ersatzText(const e2e::Anhang& a) {
  switch (a.art) {
    case e2e::Anhang::Art::datei: return a.filename;
    case e2e::Anhang::Art::sprache:
      return QStringLiteral("Sprachnachricht ") + formatVoiceDuration(a.durationSecs);
    case e2e::Anhang::Art::video: return QStringLiteral("Video");
  }
  return {};
}

// Writes the copy whole under a passing name first, so that an opening that
// looks at the same time never takes half a file.
bool offenAblegen(PrivateFolder& ordner, const QString& platz, const QString& ziel,
                  const QByteArray& bytes) {
  if (::mkdir(QFile::encodeName(platz).constData(), 0700) != 0 && errno != EEXIST) return false;
  auto teil = ordner.createFile(platz, randomNamePart());
  if (!teil) return false;
  const QByteArray teilPfad = QFile::encodeName(teil->path);
  if (!writeAll(teil->fd.get(), bytes) ||
      ::rename(teilPfad.constData(), QFile::encodeName(ziel).constData()) != 0) {
    ::unlink(teilPfad.constData());
    return false;
  }
  return true;
}

struct Entsiegelt {
  std::optional<QUrl> datei;
  std::optional<QUrl> poster;
};

}  // namespace

// GCC 12 at -O3 takes the moves of the message variant for reads of an
// uninitialised video duration (a false positive: every alternative is
// initialised).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
void E2EChatService::ladeVerlauf() {
  verlaufGelesen_ = false;
  verlaufSchluessel_.reset();
  anhaenge_.clear();
  // A retry after a locked start: what was shown meanwhile was never saved.
  const bool nachholen = !messages_.empty();
  if (verlaufEinlesen() && nachholen) sichereVerlauf();
}

bool E2EChatService::verlaufEinlesen() {
  if (verlaufGelesen_) return true;
  QStringList reihe{ablageNamensraum_};
  reihe.append(weitereNamensraeume_);
  for (qsizetype i = 0; i < reihe.size(); ++i) {
    // A state of this chat still on its way to the disk is the newest, but
    // for the pieces passes appended since.
    if (const auto stand = ausstehenderVerlauf(reihe[i])) {
      Gelesen gelesen{stand->eintraege, stand->schluessel};
      if (e2e::verlauf::stueckeDazu(gelesen.eintraege, gelesen.schluessel, reihe[i],
                                    conversation_.id)) {
        gelesenUebernehmen(std::move(gelesen), reihe[i]);
        break;
      }
    }
    auto lesung = e2e::verlauf::lade(ablage_.bund(), reihe[i], conversation_.id);
    if (std::holds_alternative<KeineDatei>(lesung)) continue;
    if (std::holds_alternative<e2e::verlauf::Gesperrt>(lesung)) {
      setFehler(kGesperrtText);
      return false;
    }
    if (std::holds_alternative<e2e::verlauf::Unlesbar>(lesung)) {
      // An older namespace's file is only ever read; the next one may serve.
      if (i > 0) continue;
      const auto beiseite = e2e::verlauf::beiseitelegen(reihe[i], conversation_.id);
      if (!beiseite) {
        setFehler(kNichtBeiseiteText);
        return false;
      }
      verlaufHinweis_ = beiseiteText(*beiseite);
      setHinweis(verlaufHinweis_);
      continue;
    }
    gelesenUebernehmen(std::move(std::get<Gelesen>(lesung)), reihe[i]);
    break;
  }
  verlaufGelesen_ = true;
  return true;
}

std::shared_ptr<const e2e::VerlaufSchreiber::Stand> E2EChatService::ausstehenderVerlauf(
    const QString& namensraum) {
  if (!session_) return nullptr;
  return session_->e2eKryptoRegister().ausstehenderVerlauf(namensraum, conversation_.id);
}

void E2EChatService::gelesenUebernehmen(Gelesen gelesen, const QString& namensraum) {
  const bool eigener = namensraum == ablageNamensraum_;
  const QString quelle = e2e::verlauf::anhangOrdner(namensraum, conversation_.id);
  std::optional<e2e::Siegel> umsiegeln;
  if (eigener) {
    verlaufSchluessel_ = gelesen.schluessel;
  } else if (auto key = verlaufsSchluessel(); std::holds_alternative<Schluessel>(key)) {
    // Files of an older namespace's history move under this chat's key.
    umsiegeln = e2e::Siegel{std::get<Schluessel>(key),
                            e2e::verlauf::anhangOrdner(ablageNamensraum_, conversation_.id)};
  }
  auto bisher = std::move(messages_);
  // A message shown with its file already (a second start) keeps it.
  std::map<std::int64_t, const Msg*> gezeigt;
  for (const auto& msg : bisher)
    if (!orteVon(msg.kind).first.isEmpty()) gezeigt[msg.id] = &msg;
  std::vector<Msg> geladen;
  std::set<std::int64_t> ids;
  for (auto& e : gelesen.eintraege) {
    ids.insert(e.id);
    if (e.unlesbar) {
      geladen.push_back({e.id, e.isMine, Msg::Unlesbar{}});
    } else if (!e.anhang) {
      geladen.push_back({e.id, e.isMine, Msg::Text{e.text}});
    } else {
      if (eigener || umsiegeln) anhaenge_[e.id] = *e.anhang;
      const auto da = gezeigt.find(e.id);
      Msg msg{e.id, e.isMine, kindAus(*e.anhang)};
      if (da != gezeigt.end() && da->second->isMine == e.isMine &&
          da->second->kind.index() == msg.kind.index()) {
        geladen.push_back(*da->second);
        continue;
      }
      geladen.push_back(std::move(msg));
      anhangEntsiegeln(e.id, e.isMine, *e.anhang, gelesen.schluessel, quelle, umsiegeln);
    }
  }
  messages_ = std::move(geladen);
  for (auto& msg : bisher) {
    if (ids.count(msg.id)) continue;
    const auto pos = std::lower_bound(messages_.begin(), messages_.end(), msg.id,
                                      [](const Msg& m, std::int64_t id) { return m.id < id; });
    messages_.insert(pos, std::move(msg));
  }
  emit messagesChanged();
}

// The files come back into the private folder off the main thread; their
// messages show at once and open once their file is there.
void E2EChatService::anhangEntsiegeln(std::int64_t id, bool isMine, e2e::Anhang anhang,
                                      Schluessel key, QString quelle,
                                      std::optional<e2e::Siegel> umsiegeln) {
  if (!session_ || quelle.isEmpty()) return;
  runCoreTask(
      session_->tasks(), this,
      [id, isMine, anhang = std::move(anhang), key = std::move(key), quelle = std::move(quelle),
       umsiegeln = std::move(umsiegeln), ordner = QPointer<PrivateFolder>(ordner_)] {
        const auto hole = [&](bool poster, const QString& name) -> std::optional<QUrl> {
          if (!ordner || !ordner->isUsable()) return std::nullopt;
          const QString versiegelt = e2e::verlauf::anhangDatei(quelle, id, isMine, poster);
          // One place per sealed file and run: the chat opened again finds
          // the copy the first opening made.
          const QString platz = ordner->instancePath() + '/' + QFileInfo(quelle).fileName() + '-' +
                                QFileInfo(versiegelt).fileName();
          const QString ziel = platz + '/' + e2e::sichererName(name);
          if (!umsiegeln && QFileInfo(ziel).isFile()) return QUrl::fromLocalFile(ziel);
          const auto bytes = e2e::verlauf::entsiegle(key, versiegelt);
          if (!bytes) return std::nullopt;
          if (umsiegeln) {
            e2e::verlauf::versiegle(
                umsiegeln->schluessel, *bytes,
                e2e::verlauf::anhangDatei(umsiegeln->anhangOrdner, id, isMine, poster));
          }
          if (!offenAblegen(*ordner, platz, ziel, *bytes)) return std::nullopt;
          return QUrl::fromLocalFile(ziel);
        };
        Entsiegelt aus{hole(false, anhang.name), std::nullopt};
        if (aus.datei && anhang.poster) {
          aus.poster = hole(
              true, QStringLiteral("e2e-") + QString::number(id) + QStringLiteral("-thumb.jpg"));
        }
        return aus;
      },
      [id, isMine](E2EChatService& self, CoreResult<Entsiegelt> ergebnis) {
        if (!ergebnis.ok() || !ergebnis.value().datei) return;
        const auto& aus = ergebnis.value();
        for (auto& msg : self.messages_) {
          if (msg.id != id || msg.isMine != isMine) continue;
          if (auto* f = std::get_if<Msg::File>(&msg.kind)) {
            f->localURL = *aus.datei;
          } else if (auto* stimme = std::get_if<Msg::Voice>(&msg.kind)) {
            stimme->localURL = *aus.datei;
          } else if (auto* film = std::get_if<Msg::Video>(&msg.kind)) {
            film->localURL = *aus.datei;
            film->posterURL = aus.poster;
          } else {
            return;
          }
          emit self.messagesChanged();
          return;
        }
      });
}
#pragma GCC diagnostic pop

// The copies a session opened go with it: a chat kept beyond it opens its
// files anew from the sealed ones.
void E2EChatService::kopienErneuern() {
  if (!verlaufSchluessel_) return;
  const QString quelle = e2e::verlauf::anhangOrdner(ablageNamensraum_, conversation_.id);
  for (const auto& msg : messages_) {
    const QUrl ort = orteVon(msg.kind).first;
    if (ort.isEmpty() || QFileInfo::exists(ort.toLocalFile())) continue;
    const auto anhang = anhaenge_.find(msg.id);
    if (anhang == anhaenge_.end()) continue;
    anhangEntsiegeln(msg.id, msg.isMine, anhang->second, *verlaufSchluessel_, quelle, std::nullopt);
  }
}

std::variant<Schluessel, KeineDatei, e2e::verlauf::Gesperrt> E2EChatService::verlaufsSchluessel() {
  if (verlaufSchluessel_) return *verlaufSchluessel_;
  auto key = e2e::verlauf::schluessel(ablage_.bund(), ablageNamensraum_, true);
  if (const auto* k = std::get_if<Schluessel>(&key)) verlaufSchluessel_ = *k;
  return key;
}

std::optional<e2e::Siegel> E2EChatService::verlaufSiegel() {
  if (!verlaufEinlesen()) return std::nullopt;
  auto key = verlaufsSchluessel();
  if (std::holds_alternative<e2e::verlauf::Gesperrt>(key)) {
    setFehler(kGesperrtText);
    return std::nullopt;
  }
  if (!std::holds_alternative<Schluessel>(key)) return std::nullopt;
  return e2e::Siegel{std::move(std::get<Schluessel>(key)),
                     e2e::verlauf::anhangOrdner(ablageNamensraum_, conversation_.id)};
}

e2e::Anhang E2EChatService::anhangVon(const Msg& msg) {
  if (const auto it = anhaenge_.find(msg.id); it != anhaenge_.end()) return it->second;
  return anhangAus(msg);
}

e2e::Anhang E2EChatService::anhangAus(const Msg& msg) {
  const auto [ort, poster] = orteVon(msg.kind);
  const QString name = ort.isLocalFile() ? QFileInfo(ort.toLocalFile()).fileName() : QString();
  e2e::Anhang a;
  if (const auto* f = std::get_if<Msg::File>(&msg.kind)) {
    a.art = e2e::Anhang::Art::datei;
    a.filename = f->filename;
    a.mimeType = f->mimeType;
  } else if (const auto* stimme = std::get_if<Msg::Voice>(&msg.kind)) {
    a.art = e2e::Anhang::Art::sprache;
    a.waveform = stimme->waveform;
    a.durationSecs = stimme->durationSecs;
  } else if (const auto* film = std::get_if<Msg::Video>(&msg.kind)) {
    a.art = e2e::Anhang::Art::video;
    a.durationSecs = film->durationSecs;
    a.poster = film->posterURL.has_value();
  }
  a.name = name.isEmpty() ? QStringLiteral("datei") : name;
  return a;
}

// A received file was sealed before its message was acknowledged; a sent
// one is sealed from its local copy now, off the main thread. The history
// names it already, and the pool finishes the work even when the chat is
// gone.
void E2EChatService::anhangVersiegeln(const Msg& msg, const e2e::Siegel& siegel) {
  const auto [ort, poster] = orteVon(msg.kind);
  if (!ort.isLocalFile() || !session_ || siegel.anhangOrdner.isEmpty()) return;
  anhaenge_[msg.id] = anhangVon(msg);
  std::optional<QString> posterQuelle;
  if (poster && poster->isLocalFile()) posterQuelle = poster->toLocalFile();
  session_->tasks().start([siegel, id = msg.id, isMine = msg.isMine, quelle = ort.toLocalFile(),
                           posterQuelle] {
    const auto eine = [&](const QString& von, bool istPoster) {
      const QString ziel = e2e::verlauf::anhangDatei(siegel.anhangOrdner, id, isMine, istPoster);
      if (QFileInfo::exists(ziel)) return;
      QFile datei(von);
      if (datei.open(QIODevice::ReadOnly))
        e2e::verlauf::versiegle(siegel.schluessel, datei.readAll(), ziel);
    };
    eine(quelle, false);
    if (posterQuelle) eine(*posterQuelle, true);
  });
}

e2e::GesicherteNachricht E2EChatService::verlaufsEintrag(const Msg& msg,
                                                         std::optional<e2e::Anhang> anhang) {
  if (const auto* text = std::get_if<Msg::Text>(&msg.kind))
    return {msg.id, msg.isMine, text->text, false, std::nullopt};
  if (std::holds_alternative<Msg::Unlesbar>(msg.kind))
    return {msg.id, msg.isMine, QString(), true, std::nullopt};
  if (!anhang) anhang = anhangAus(msg);
  const QString ersatz = ersatzText(*anhang);
  return {msg.id, msg.isMine, ersatz, false, std::move(anhang)};
}

// The state is taken here, cheaply (texts are shared, not copied); encoding,
// sealing and writing the whole history run off the main thread, the newest
// state winning. A chat opened again meanwhile reads that state, not the file.
void E2EChatService::sichereVerlauf() {
  const auto siegel = verlaufSiegel();
  if (!siegel) return;
  auto stand = std::make_shared<e2e::VerlaufSchreiber::Stand>();
  stand->schluessel = siegel->schluessel;
  stand->namensraum = ablageNamensraum_;
  stand->conversationId = conversation_.id;
  e2e::Verlauf& eintraege = stand->eintraege;
  eintraege.reserve(messages_.size());
  for (const auto& msg : messages_) {
    const bool mitDatei = !std::holds_alternative<Msg::Text>(msg.kind) &&
                          !std::holds_alternative<Msg::Unlesbar>(msg.kind);
    if (mitDatei && !anhaenge_.count(msg.id)) anhangVersiegeln(msg, *siegel);
    eintraege.push_back(
        verlaufsEintrag(msg, mitDatei ? std::optional(anhangVon(msg)) : std::nullopt));
  }
  // A failed write is ignored: the list stays shown, the next save tries again.
  if (!session_) {
    e2e::verlauf::sichere(stand->schluessel, stand->namensraum, stand->conversationId, eintraege);
    return;
  }
  verlaufSchreiber()->sichere(session_->tasks(), std::move(stand));
}

}  // namespace tavrin_app
