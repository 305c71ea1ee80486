#pragma once
// The view model behind the file-cloud picker: the user's cloud status, one
// folder's listing (at most 200 entries, no paging), the file search, the
// folder path the user walked, and the thumbnails of listed files (40 per
// pass, one request after another). Results are applied when they arrive,
// whatever folder is current by then; a result never changes the path.
//
// State changes on the main thread only; core calls run on the session's
// pool and come back through tasks/core_task.hpp.
#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include <optional>
#include <vector>

#include "cloud/cloud_file_rows.hpp"
#include "session/session_model.hpp"
#include "xbind/app_proxies.hpp"
#include "xbind/app_types.hpp"

namespace tavrin_app {

class CloudBrowserModel : public QObject {
  Q_OBJECT
  QML_ELEMENT

  Q_PROPERTY(tavrin_app::SessionModel* session READ session WRITE setSession NOTIFY sessionChanged)
  // The chat is end-to-end encrypted: asked of every row's verdict.
  Q_PROPERTY(
      bool verschluesselt READ verschluesselt WRITE setVerschluesselt NOTIFY verschluesseltChanged)
  Q_PROPERTY(Zustand zustand READ zustand NOTIFY zustandChanged)
  Q_PROPERTY(QString fehlerText READ fehlerText NOTIFY zustandChanged)
  Q_PROPERTY(bool hatStatus READ hatStatus NOTIFY statusChanged)
  // "… von … belegt", empty without a quota of at least one byte.
  Q_PROPERTY(QString quotaText READ quotaText NOTIFY statusChanged)
  // Present and not available: the text of the not-available view, else "".
  Q_PROPERTY(QString nichtVerfuegbarText READ nichtVerfuegbarText NOTIFY statusChanged)
  Q_PROPERTY(bool kannFreigeben READ kannFreigeben NOTIFY statusChanged)
  Q_PROPERTY(QString suchtext READ suchtext WRITE setSuchtext NOTIFY suchtextChanged)
  Q_PROPERTY(bool sucht READ sucht NOTIFY suchtextChanged)
  // [{id, name, parentId, mine}, …] of the listing; hidden by the view while searching.
  Q_PROPERTY(QVariantList ordner READ ordnerValue NOTIFY listingChanged)
  // The files shown: the search results while searching, else the listing's.
  Q_PROPERTY(tavrin_app::CloudFileRows* dateien READ dateien CONSTANT)
  // [{id, name}, …], top level first.
  Q_PROPERTY(QVariantList pfad READ pfadValue NOTIFY pfadChanged)

 public:
  enum class Zustand { Fehler, Ruht, Laedt };
  Q_ENUM(Zustand)

  static constexpr std::int64_t kSeitenGroesse = 200;
  static constexpr std::size_t kVorschauProDurchgang = 40;

  explicit CloudBrowserModel(QObject* parent = nullptr);
  explicit CloudBrowserModel(SessionModel* session, QObject* parent = nullptr);

  SessionModel* session() const { return session_; }
  void setSession(SessionModel* session);
  bool verschluesselt() const { return verschluesselt_; }
  void setVerschluesselt(bool encrypted);
  Zustand zustand() const { return zustand_; }
  QString fehlerText() const { return fehlerText_; }
  const std::optional<binding::FfiCloudStatus>& status() const { return status_; }
  bool hatStatus() const { return status_.has_value(); }
  QString quotaText() const;
  QString nichtVerfuegbarText() const;
  bool kannFreigeben() const { return status_ && status_->can.share; }
  const std::optional<binding::FfiCloudListing>& listing() const { return listing_; }
  const std::vector<binding::FfiCloudFile>& treffer() const { return treffer_; }
  QString suchtext() const { return suchtext_; }
  void setSuchtext(const QString& text);
  bool sucht() const;
  QVariantList ordnerValue() const;
  CloudFileRows* dateien() { return &rows_; }
  const std::vector<binding::FfiCloudCrumb>& pfad() const { return pfad_; }
  QVariantList pfadValue() const;
  // The folder `pfad` ends in; 0 is the top level.
  std::int64_t ordnerId() const { return pfad_.empty() ? 0 : pfad_.back().id; }
  const QHash<qint64, QImage>& vorschau() const { return vorschau_; }

  // The status and, when the cloud is there, the top-level listing.
  Q_INVOKABLE void start();
  // The listing of the folder `pfad` ends in.
  Q_INVOKABLE void lade();
  // The search for the trimmed `suchtext`; shorter than two characters:
  // no results and no request.
  Q_INVOKABLE void suche();
  // Leaves search mode; the listing shows again, nothing reloads.
  Q_INVOKABLE void sucheLeeren();
  // The sheet's ways through the folders; each then loads.
  Q_INVOKABLE void oeffneOrdner(qint64 id, const QString& name);
  Q_INVOKABLE void zuKrume(int index);
  Q_INVOKABLE void zurWurzel();

 signals:
  void sessionChanged();
  void verschluesseltChanged();
  void zustandChanged();
  void statusChanged();
  void suchtextChanged();
  void listingChanged();
  void trefferChanged();
  void pfadChanged();
  void vorschauChanged();

 private:
  // Without a signed-in session nothing starts, so no spinner waits forever.
  bool ready() const { return session_ && client_; }
  template <class Work, class Publish>
  void runTask(Work work, Publish publish);
  void setZustand(Zustand zustand, QString text = {});
  void setFailure(const std::exception_ptr& error);
  void setPfad(std::vector<binding::FfiCloudCrumb> pfad);
  void rebuildRows();
  void vorschauNachladen(const std::vector<binding::FfiCloudFile>& files);
  void storeVorschau(qint64 id, QImage picture);

  QPointer<SessionModel> session_;
  std::shared_ptr<const binding::FfiClient> client_;
  bool verschluesselt_ = false;
  Zustand zustand_ = Zustand::Ruht;
  QString fehlerText_;
  std::optional<binding::FfiCloudStatus> status_;
  std::optional<binding::FfiCloudListing> listing_;
  std::vector<binding::FfiCloudFile> treffer_;
  QString suchtext_;
  std::vector<binding::FfiCloudCrumb> pfad_;
  QHash<qint64, QImage> vorschau_;
  CloudFileRows rows_;
};

}  // namespace tavrin_app
