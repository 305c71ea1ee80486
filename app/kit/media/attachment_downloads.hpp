#pragma once
// The attachments a user asked to open, while they download: they belong to
// the session, not to the chat pane that asked, so a switch of chat lets them
// finish and open. One ends early only when it is cancelled, at sign-out, or
// when the session goes (the application quits); its unfinished file goes
// with it. Each download gets a folder of its own in the private folder.
// What needs a view (the image viewer, the player, a question) is announced
// to the pane that shows now; the desktop program is started from here.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QFile;

namespace tavrin_app {

class SessionModel;

class AttachmentDownloads : public QObject {
  Q_OBJECT

 public:
  static constexpr qint64 kMaxBytes = 1ll << 30;
  // A gigabyte over a slow line: the user asked for it and sees it running.
  static constexpr int kDeadlineMs = 30 * 60'000;
  // Files for the desktop program download over connections of their own,
  // this many at once; the others wait unsent. Slow ones never hold the
  // connections that pictures and voice messages need.
  static constexpr int kLongLanes = 2;
  static const QString kFailureText;

  enum class Target { Image, Video, External };

  // Made with the session, and ended with it.
  static AttachmentDownloads* ofSession(SessionModel* session);
  ~AttachmentDownloads() override;

  // Hands `file` to the desktop and calls `done` (now or later, on the main
  // thread) with whether a program took it.
  using ExternalOpener = std::function<void(const QUrl& file, std::function<void(bool)> done)>;
  void setExternalOpener(ExternalOpener opener) { externalOpener_ = std::move(opener); }
  // The desktop's own opener: xdg-open, whose exit tells whether a program
  // took the file (Qt's call only tells whether xdg-open started).
  static void openOnDesktop(const QUrl& file, std::function<void(bool)> done);

  int running() const { return static_cast<int>(downloads_.size()); }
  // `name` is the attachment's name as shown; its file gets a safe form of it.
  void start(const QUrl& url, Target target, const QString& name);
  // The user confirmed a file that runs code.
  void openConfirmed(const QUrl& file);
  // Ends every running download and removes its unfinished file.
  void cancelAll();

  // The chat panes that hear how downloads end (their openers count here).
  int panes() const { return panes_; }
  void paneCame() { ++panes_; }
  void paneGone() { --panes_; }

 signals:
  void runningChanged();
  void showImage(const QUrl& file);
  void showVideo(const QUrl& file);
  void failed(const QString& text);
  void confirmationNeeded(const QUrl& file, const QString& name);
  void openedExternally(const QUrl& file);
  void noProgram(const QUrl& file, const QString& name);

 private:
  struct Download {
    QPointer<QObject> job;  // none while it waits for a lane
    QString path;
    bool external = false;
  };
  struct Waiting {
    QUrl url;
    QString path;
    std::shared_ptr<QFile> sink;
    QString name;
  };
  explicit AttachmentDownloads(SessionModel* session);
  // Returns whether any was running.
  bool abortAll();
  void launch(const QUrl& url, Target target, const QString& path, std::shared_ptr<QFile> sink,
              const QString& name);
  void startWaiting();
  int longLanesTaken() const;
  void finished(Target target, const QString& path, const QString& name);
  void forget(const QString& path);

  SessionModel* session_;
  ExternalOpener externalOpener_;
  std::vector<Download> downloads_;
  std::deque<Waiting> waiting_;
  int panes_ = 0;
};

}  // namespace tavrin_app
