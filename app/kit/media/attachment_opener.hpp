#pragma once
// Opens an attachment a user tapped: downloads it with the session's token
// into a folder of its own in the private folder, then shows it: a picture in
// the image viewer, a video in the player, anything else in the desktop's default application. A
// file that would run code when opened waits for the user's confirmation; the
// exec bit is never set. The desktop call sits behind an injectable opener,
// so tests see what would be opened.
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <functional>

#include "session/session_model.hpp"

namespace tavrin_app {

class AttachmentOpener : public QObject {
  Q_OBJECT
  QML_ELEMENT

  Q_PROPERTY(tavrin_app::SessionModel* session READ session WRITE setSession NOTIFY sessionChanged)
  Q_PROPERTY(int running READ running NOTIFY runningChanged)

 public:
  static constexpr qint64 kMaxBytes = 1ll << 30;
  static const QString kFailureText;

  explicit AttachmentOpener(QObject* parent = nullptr);

  SessionModel* session() const { return session_; }
  void setSession(SessionModel* session);
  int running() const { return running_; }

  using ExternalOpener = std::function<bool(const QUrl&)>;
  void setExternalOpener(ExternalOpener opener) { externalOpener_ = std::move(opener); }

  // `attachment`: the timeline's map of one attachment (fileUrl, mimeType,
  // waveform, originalName, filename).
  Q_INVOKABLE void open(const QVariantMap& attachment);
  // The user confirmed a file that runs code.
  Q_INVOKABLE void openConfirmed(const QUrl& file);

 signals:
  void sessionChanged();
  void runningChanged();
  void showImage(const QUrl& file);
  void showVideo(const QUrl& file);
  void failed(const QString& text);
  void confirmationNeeded(const QUrl& file, const QString& name);
  void openedExternally(const QUrl& file);

 private:
  enum class Target { Image, Video, External };
  void downloaded(Target target, const QString& path, const QString& name);
  void setRunning(int running);

  QPointer<SessionModel> session_;
  ExternalOpener externalOpener_;
  int running_ = 0;
};

}  // namespace tavrin_app
