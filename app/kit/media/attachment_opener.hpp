#pragma once
// Opens an attachment a user tapped: downloads it with the session's token
// into a folder of its own in the private folder, then shows it: a picture in
// the image viewer, a video in the player, anything else in the desktop's default application. A
// file that would run code when opened waits for the user's confirmation; the
// exec bit is never set. A file no program takes is reported, and the user
// may save a copy of it instead. The desktop call sits behind an injectable
// opener, so tests see what would be opened.
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <vector>

#include "session/session_model.hpp"

namespace tavrin_app {

class AttachmentOpener : public QObject {
  Q_OBJECT
  QML_ELEMENT

  Q_PROPERTY(tavrin_app::SessionModel* session READ session WRITE setSession NOTIFY sessionChanged)
  Q_PROPERTY(int running READ running NOTIFY runningChanged)

 public:
  static constexpr qint64 kMaxBytes = 1ll << 30;
  // A gigabyte over a slow line: the user asked for it and sees it running.
  static constexpr int kDeadlineMs = 30 * 60'000;
  static const QString kFailureText;
  static const QString kSaveFailureText;

  explicit AttachmentOpener(QObject* parent = nullptr);
  // Downloads still running end with the pane that asked for them; their
  // unfinished files go too.
  ~AttachmentOpener() override;

  SessionModel* session() const { return session_; }
  void setSession(SessionModel* session);
  int running() const { return running_; }

  // Hands `file` to the desktop and calls `done` (now or later, on the main
  // thread) with whether a program took it.
  using ExternalOpener = std::function<void(const QUrl& file, std::function<void(bool)> done)>;
  void setExternalOpener(ExternalOpener opener) { externalOpener_ = std::move(opener); }
  // The desktop's own opener: xdg-open, whose exit tells whether a program
  // took the file (Qt's call only tells whether xdg-open started).
  static void openOnDesktop(const QUrl& file, std::function<void(bool)> done);
  // Where "Speichern unter…" starts: the user's download folder.
  Q_INVOKABLE static QUrl saveFolder();

  // `attachment`: the timeline's map of one attachment (fileUrl, mimeType,
  // waveform, originalName, filename).
  Q_INVOKABLE void open(const QVariantMap& attachment);
  // The user confirmed a file that runs code.
  Q_INVOKABLE void openConfirmed(const QUrl& file);
  // A copy of a downloaded `file` at `target`, written off the main thread;
  // `saved` or `failed` tells how it went.
  Q_INVOKABLE void saveCopy(const QUrl& file, const QUrl& target);

 signals:
  void sessionChanged();
  void runningChanged();
  void showImage(const QUrl& file);
  void showVideo(const QUrl& file);
  void failed(const QString& text);
  void confirmationNeeded(const QUrl& file, const QString& name);
  void openedExternally(const QUrl& file);
  void noProgram(const QUrl& file, const QString& name);
  void saved(const QUrl& target);

 private:
  enum class Target { Image, Video, External };
  struct Download {
    QPointer<QObject> job;
    QString path;
  };
  void downloaded(Target target, const QString& path, const QString& name);
  void setRunning(int running);
  void forget(const QString& path);

  QPointer<SessionModel> session_;
  ExternalOpener externalOpener_;
  int running_ = 0;
  std::vector<Download> downloads_;
};

}  // namespace tavrin_app
