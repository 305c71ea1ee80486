/*
 * Links one view to the session's downloads: requests go down to the shared AttachmentDownloads,
 * and its signals come back as this object's own. Changing the session or the withoutPane mode
 * runs detach, then attach, so an opener listens to one downloads object in one mode. A pane's
 * opener counts itself in panes() and forwards every signal; a withoutPane opener stays uncounted
 * and passes on three, only while that count is zero.
 */
#include "media/attachment_opener.hpp"

#include "media/authenticated_fetcher.hpp"

namespace tavrin_app {
namespace {

QString textAt(const QVariantMap& map, const char* key) {
  return map.value(QString::fromLatin1(key)).toString();
}

}  // namespace

AttachmentOpener::~AttachmentOpener() { detach(); }

void AttachmentOpener::setSession(SessionModel* session) {
  if (session_ == session) return;
  // Must run before attach replaces downloads_, or the old session would go on counting this pane
  // and signalling it.
  detach();
  session_ = session;
  attach();
  emit sessionChanged();
  emit runningChanged();
}

void AttachmentOpener::setWithoutPane(bool withoutPane) {
  if (withoutPane_ == withoutPane) return;
  detach();
  withoutPane_ = withoutPane;
  attach();
  emit withoutPaneChanged();
}

void AttachmentOpener::detach() {
  if (!downloads_) return;
  downloads_->disconnect(this);
  // Only a counted opener gives its count back; clearing the flag keeps a second detach, as from
  // the destructor, from lowering it twice.
  if (countedAsPane_) downloads_->paneGone();
  countedAsPane_ = false;
}

void AttachmentOpener::attach() {
  downloads_ = AttachmentDownloads::ofSession(session_);
  auto* d = downloads_.data();
  if (!d) return;
  // The count is read as each signal arrives, so panes may come and go without a reconnect here.
  if (withoutPane_) {
    // What would need a pane to say or ask: here while none is there.
    const auto ohnePane = [this] { return downloads_ && downloads_->panes() == 0; };
    connect(d, &AttachmentDownloads::noProgram, this,
            [this, ohnePane](const QUrl& file, const QString& name) {
              if (ohnePane()) emit noProgram(file, name);
            });
    connect(d, &AttachmentDownloads::confirmationNeeded, this,
            [this, ohnePane](const QUrl& file, const QString& name) {
              if (ohnePane()) emit confirmationNeeded(file, name);
            });
    connect(d, &AttachmentDownloads::failed, this, [this, ohnePane](const QString& text) {
      if (ohnePane()) emit failed(text);
    });
    return;
  }
  d->paneCame();
  countedAsPane_ = true;
  connect(d, &AttachmentDownloads::runningChanged, this, &AttachmentOpener::runningChanged);
  connect(d, &AttachmentDownloads::showImage, this, &AttachmentOpener::showImage);
  connect(d, &AttachmentDownloads::showVideo, this, &AttachmentOpener::showVideo);
  connect(d, &AttachmentDownloads::failed, this, &AttachmentOpener::failed);
  connect(d, &AttachmentDownloads::confirmationNeeded, this, &AttachmentOpener::confirmationNeeded);
  connect(d, &AttachmentDownloads::openedExternally, this, &AttachmentOpener::openedExternally);
  connect(d, &AttachmentDownloads::noProgram, this, &AttachmentOpener::noProgram);
}

void AttachmentOpener::open(const QVariantMap& attachment) {
  const SessionAccess access = sessionAccess(session_);
  const auto url = attachmentUrl(access.origin.toString(), textAt(attachment, "fileUrl"));
  if (!url || !downloads_) return;
  // Decided now, before the download.
  const QString mimeType = textAt(attachment, "mimeType");
  using Target = AttachmentDownloads::Target;
  // The prefix decides, case-sensitively: "image/png" goes to the viewer, "application/pdf" or a
  // missing type to the desktop.
  const Target target = mimeType.startsWith(QLatin1String("image/"))   ? Target::Image
                        : mimeType.startsWith(QLatin1String("video/")) ? Target::Video
                                                                       : Target::External;
  QString name = textAt(attachment, "originalName");
  if (name.isEmpty()) name = textAt(attachment, "filename");
  downloads_->start(*url, target, name);
}

void AttachmentOpener::openConfirmed(const QUrl& file) {
  if (downloads_) downloads_->openConfirmed(file);
}

}  // namespace tavrin_app
