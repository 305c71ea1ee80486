/*
 * Turns the picker's actions into core calls on the session's pool and folds the answers into the
 * state the views bind to. A load sets Laedt, passes a work lambda to runTask() and ends in Ruht
 * or Fehler when the publish lambda runs. The rows are derived data: rebuildRows() recomputes them
 * from listing or hits, status, chat kind and known thumbnails, so a change to one of the first
 * three has to be followed by it. After a load, vorschauNachladen() fetches missing thumbnails. A
 * session with a client has to be set before a load can start.
 */
#include "cloud/cloud_browser_model.hpp"

#include <algorithm>

#include "cloud/cloud_texts.hpp"
#include "cloud/cloud_thumbnail.hpp"
#include "cloud/cloud_values.hpp"
#include "groups/sheet_text.hpp"
#include "media/byte_count.hpp"
#include "session/friendly_message.hpp"
#include "tasks/core_task.hpp"

namespace tavrin_app {

namespace b = binding;

namespace {

// Spaces and tabs only: a line break in the field is text.
QString trimmedOfBlanks(const QString& text) {
  // Example: space, tab, "ab", space has size 5; first stops at 2, last at 4, and mid(2, 2) gives
  // "ab". For a text of blanks only, first meets last and the result is empty.
  qsizetype first = 0;
  qsizetype last = text.size();
  const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
  while (first < last && blank(text[first])) ++first;
  while (last > first && blank(text[last - 1])) --last;
  return text.mid(first, last - first);
}

// What the one task of start() brings back; listing stays empty when the cloud is not available.
struct StartResult {
  b::FfiCloudStatus status;
  std::optional<b::FfiCloudListing> listing;
};

}  // namespace

CloudBrowserModel::CloudBrowserModel(QObject* parent) : QObject(parent) {}

CloudBrowserModel::CloudBrowserModel(SessionModel* session, QObject* parent) : QObject(parent) {
  setSession(session);
}

void CloudBrowserModel::setSession(SessionModel* session) {
  // The first session stays for as long as it lives; later calls do nothing, so client_ keeps
  // matching session_. The client is read once here, so a session that has none yet leaves ready()
  // false.
  if (session_ || !session) return;
  session_ = session;
  client_ = session->client();
  emit sessionChanged();
}

template <class Work, class Publish>
void CloudBrowserModel::runTask(Work work, Publish publish) {
  // Also the guard for vorschauNachladen(), which does not ask ready() itself.
  if (!ready()) return;
  runCoreTask(session_->tasks(), this, std::move(work), std::move(publish));
}

void CloudBrowserModel::setVerschluesselt(bool encrypted) {
  if (verschluesselt_ == encrypted) return;
  verschluesselt_ = encrypted;
  emit verschluesseltChanged();
  // Each row stores a verdict that depends on the chat kind, so the old rows no longer hold.
  rebuildRows();
}

void CloudBrowserModel::setZustand(Zustand zustand, QString text) {
  // State and text are compared and set together: setZustand(Laedt) comes with an empty text and
  // so clears the last failure's message.
  if (zustand_ == zustand && fehlerText_ == text) return;
  zustand_ = zustand;
  fehlerText_ = std::move(text);
  emit zustandChanged();
}

void CloudBrowserModel::setFailure(const std::exception_ptr& error) {
  setZustand(Zustand::Fehler, friendlyMessage(error));
}

QString CloudBrowserModel::quotaText() const {
  if (!status_ || !status_->quota || status_->quota->quotaBytes < 1) return {};
  return byteCount(status_->quota->usedBytes) + QStringLiteral(" von ") +
         byteCount(status_->quota->quotaBytes) + QStringLiteral(" belegt");
}

QString CloudBrowserModel::nichtVerfuegbarText() const {
  if (!status_ || status_->available) return {};
  return cloud_texts::unavailableText(status_->reason);
}

void CloudBrowserModel::setSuchtext(const QString& text) {
  if (suchtext_ == text) return;
  // Only the step between a blank and a non-blank field swaps the source of the rows. From "a" to
  // "ab" they stay as they are; new hits come from suche() alone.
  const bool before = sucht();
  suchtext_ = text;
  emit suchtextChanged();
  if (before != sucht()) rebuildRows();
}

bool CloudBrowserModel::sucht() const { return !trimmedOfBlanks(suchtext_).isEmpty(); }

QVariantList CloudBrowserModel::ordnerValue() const {
  QVariantList list;
  if (!listing_) return list;
  for (const auto& folder : listing_->folders) list.append(cloud_values::folder(folder));
  return list;
}

QVariantList CloudBrowserModel::pfadValue() const {
  QVariantList list;
  for (const auto& crumb : pfad_)
    list.append(QVariantMap{{"id", QVariant::fromValue(static_cast<qint64>(crumb.id))},
                            {"name", QString::fromStdString(crumb.name)}});
  return list;
}

void CloudBrowserModel::setPfad(std::vector<b::FfiCloudCrumb> pfad) {
  pfad_ = std::move(pfad);
  emit pfadChanged();
}

void CloudBrowserModel::rebuildRows() {
  // An lvalue for the case without a listing, so that files can refer to one of three vectors
  // without copying it.
  static const std::vector<b::FfiCloudFile> none;
  const auto& files = sucht() ? treffer_ : (listing_ ? listing_->files : none);
  rows_.rebuild(files, status_, verschluesselt_, vorschau_);
}

void CloudBrowserModel::start() {
  if (!ready()) return;
  setZustand(Zustand::Laedt);
  runTask(
      [client = client_] {
        // Both requests run in one task, in this order, since the status decides whether the
        // listing is asked for at all.
        StartResult result{client->cloudStatus(), std::nullopt};
        // An unavailable cloud lists nothing: no request.
        if (result.status.available)
          result.listing = client->cloudList(0, kSeitenGroesse, 0, std::nullopt, std::nullopt);
        return result;
      },
      [](CloudBrowserModel& model, CoreResult<StartResult> result) {
        // A status fetched before a failing listing is dropped with it.
        if (!result.ok()) return model.setFailure(result.error());
        // Status and listing are both in place before the first signal, so a handler does not see
        // a new status beside an old listing. rebuildRows() needs both as well.
        model.status_ = std::move(result.value().status);
        model.listing_ = std::move(result.value().listing);
        emit model.statusChanged();
        emit model.listingChanged();
        model.setZustand(Zustand::Ruht);
        model.rebuildRows();
        model.vorschauNachladen(model.listing_ ? model.listing_->files
                                               : std::vector<b::FfiCloudFile>{});
      });
}

void CloudBrowserModel::lade() {
  if (!ready()) return;
  setZustand(Zustand::Laedt);
  // The folder id is copied here on the main thread; the task must not read pfad_, which may
  // change while it runs.
  runTask(
      [client = client_, folder = ordnerId()] {
        return client->cloudList(folder, kSeitenGroesse, 0, std::nullopt, std::nullopt);
      },
      [](CloudBrowserModel& model, CoreResult<b::FfiCloudListing> result) {
        if (!result.ok()) return model.setFailure(result.error());
        model.listing_ = std::move(result.value());
        emit model.listingChanged();
        model.setZustand(Zustand::Ruht);
        model.rebuildRows();
        model.vorschauNachladen(model.listing_->files);
      });
}

void CloudBrowserModel::suche() {
  const QString query = trimmedOfBlanks(suchtext_);
  // Too short a query also drops earlier hits, and the rows are rebuilt to show that; zustand_
  // stays as it was.
  if (graphemeCount(query) < 2) {
    treffer_.clear();
    emit trefferChanged();
    rebuildRows();
    return;
  }
  if (!ready()) return;
  setZustand(Zustand::Laedt);
  runTask(
      [client = client_, query = query.toStdString()] {
        return client->cloudSearch(query, kSeitenGroesse, 0, std::nullopt);
      },
      [](CloudBrowserModel& model, CoreResult<std::vector<b::FfiCloudFile>> result) {
        if (!result.ok()) return model.setFailure(result.error());
        model.treffer_ = std::move(result.value());
        emit model.trefferChanged();
        model.setZustand(Zustand::Ruht);
        model.rebuildRows();
        model.vorschauNachladen(model.treffer_);
      });
}

void CloudBrowserModel::sucheLeeren() {
  // Both members are cleared before any signal goes out, so no handler meets an empty field with
  // old hits. sucht() is then false and the rows come from listing_ again.
  suchtext_.clear();
  treffer_.clear();
  emit suchtextChanged();
  emit trefferChanged();
  rebuildRows();
}

void CloudBrowserModel::oeffneOrdner(qint64 id, const QString& name) {
  // The path moves on at once, before the listing arrives, because lade() takes its folder from
  // the path's end. A failed load keeps the new path, so another lade() tries the same folder.
  auto pfad = pfad_;
  pfad.push_back({id, name.toStdString()});
  setPfad(std::move(pfad));
  lade();
}

void CloudBrowserModel::zuKrume(int index) {
  // The check comes first because the iterator arithmetic below needs a valid index. With three
  // crumbs, index 1 keeps the first two and the second becomes the current folder; the last index
  // reloads the folder already open.
  if (index < 0 || static_cast<std::size_t>(index) >= pfad_.size()) return;
  setPfad(std::vector<b::FfiCloudCrumb>(pfad_.begin(), pfad_.begin() + index + 1));
  lade();
}

void CloudBrowserModel::zurWurzel() {
  setPfad({});
  lade();
}

void CloudBrowserModel::vorschauNachladen(const std::vector<b::FfiCloudFile>& files) {
  std::vector<std::int64_t> ids;
  for (const auto& file : files) {
    // The cap counts missing thumbnails, not files looked at. If the first 40 of 200 pictures are
    // known, this pass takes numbers 41 to 80; the rest wait for a later load.
    if (ids.size() == kVorschauProDurchgang) break;
    if (file.hasThumbnail && !vorschau_.contains(file.id)) ids.push_back(file.id);
  }
  if (ids.empty()) return;
  // One pass asks for one thumbnail after another and hands each over as it
  // comes; failures and empty answers leave no entry, so the next pass asks again.
  runTask(
      [client = client_, ids, owner = QPointer<CloudBrowserModel>(this)] {
        // This loop runs on the pool, so it only passes owner on and leaves vorschau_ alone. The
        // try sits inside the loop so that one failed thumbnail does not end the pass for the
        // others.
        for (const auto id : ids) {
          std::optional<QImage> picture;
          try {
            picture = cloud_thumbnail::decode(client->cloudThumb(id));
          } catch (...) {
            continue;
          }
          if (!picture) continue;
          publishToMain(owner, [id, picture = std::move(*picture)](CloudBrowserModel& model) {
            model.storeVorschau(id, picture);
          });
        }
      },
      [](CloudBrowserModel&, CoreResult<std::monostate>) {});
}

void CloudBrowserModel::storeVorschau(qint64 id, QImage picture) {
  // The cache comes before the row because later rebuilds take their pictures from it; a file no
  // longer listed is still remembered. A null picture gets an entry too, and contains() then keeps
  // it from being fetched again.
  vorschau_.insert(id, picture);
  rows_.setPicture(id, picture);
  emit vorschauChanged();
}

}  // namespace tavrin_app
