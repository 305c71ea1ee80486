#pragma once
// The chat pane's door to opening attachments: a picture goes to the image
// viewer, a video to the player, anything else to the desktop's default
// application. The downloads themselves belong to the session
// (AttachmentDownloads), so they finish and open after the user switched
// chats; every pane hears how they end, whichever pane asked. A file that
// would run code waits for the user's confirmation; the exec bit is never
// set. A file no program takes is reported, and the user may save a copy.
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include "media/attachment_downloads.hpp"
#include "session/session_model.hpp"

namespace tavrin_app {

class AttachmentOpener : public QObject {
  Q_OBJECT
  QML_ELEMENT

  Q_PROPERTY(tavrin_app::SessionModel* session READ session WRITE setSession NOTIFY sessionChanged)
  Q_PROPERTY(int running READ running NOTIFY runningChanged)
  // The main window's opener, which opens nothing itself: it hears how a
  // download ended (no program, a question before a file that runs code, a
  // failure) only while no chat pane is there to hear it (the list alone,
  // the settings).
  Q_PROPERTY(bool withoutPane READ withoutPane WRITE setWithoutPane NOTIFY withoutPaneChanged)

 public:
  using QObject::QObject;
  ~AttachmentOpener() override;

  bool withoutPane() const { return withoutPane_; }
  void setWithoutPane(bool withoutPane);

  SessionModel* session() const { return session_; }
  void setSession(SessionModel* session);
  int running() const { return downloads_ ? downloads_->running() : 0; }

  // `attachment`: the timeline's map of one attachment (fileUrl, mimeType,
  // waveform, originalName, filename).
  Q_INVOKABLE void open(const QVariantMap& attachment);
  // The user confirmed a file that runs code.
  Q_INVOKABLE void openConfirmed(const QUrl& file);

 signals:
  void sessionChanged();
  void withoutPaneChanged();
  void runningChanged();
  void showImage(const QUrl& file);
  void showVideo(const QUrl& file);
  void failed(const QString& text);
  void confirmationNeeded(const QUrl& file, const QString& name);
  void openedExternally(const QUrl& file);
  void noProgram(const QUrl& file, const QString& name);

 private:
  void attach();
  void detach();

  QPointer<SessionModel> session_;
  QPointer<AttachmentDownloads> downloads_;
  bool withoutPane_ = false;
  bool countedAsPane_ = false;
};

}  // namespace tavrin_app
