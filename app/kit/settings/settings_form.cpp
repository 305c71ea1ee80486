/*
 * Backs the settings page with an editable status text, the server list, sign-out and the picture
 * upload. The session owns the saved user; the form holds only the typed status and two busy
 * flags, and writes a confirmed result back through setUser(). shown() fills the status field
 * once, and followIdentity() refills it when another user or server takes over. A picture passes
 * through two tasks, first scaling on the global pool and then upload on the session's pool, under
 * one busy flag.
 */
#include "settings_form.hpp"

#include <QCoreApplication>
#include <QThreadPool>
#include <algorithm>
#include <variant>

#include "media/bounded_file.hpp"
#include "media/picture_decoding.hpp"
#include "signin/sign_in_text.hpp"
#include "tasks/core_task.hpp"
#include "tasks/core_text.hpp"

namespace tavrin_app {

namespace b = binding;

namespace {

constexpr double kAvatarMaxSide = 1024;
// A picked photo larger than this is no profile picture.
constexpr qint64 kPickedPictureLimit = 64ll << 20;

// Reading and scaling both run away from the main thread: a large photo takes
// noticeable time to decode.
std::optional<QByteArray> scaledAvatar(const QString& path) {
  // The limit comes to 64 * 1,048,576 = 67,108,864 bytes. Anything but bytes in the result means
  // the file could not be used and yields nullopt, which pickPicture() takes as the end of the
  // attempt.
  auto read = readPickedFile(path, kPickedPictureLimit);
  const auto* bytes = std::get_if<QByteArray>(&read);
  if (!bytes) return std::nullopt;
  return downscaledJPEG(*bytes, kAvatarMaxSide, kAvatarQuality);
}

}  // namespace

SettingsForm::SettingsForm(QObject* parent) : QObject(parent) {}

void SettingsForm::setSession(SessionModel* session) {
  if (session_ == session) return;
  if (session_) disconnect(session_, nullptr, this, nullptr);
  session_ = session;
  if (session_) {
    connect(session_, &SessionModel::serversChanged, this, &SettingsForm::serverRowsChanged);
    connect(session_, &SessionModel::serverURLChanged, this, &SettingsForm::serverRowsChanged);
    connect(session_, &SessionModel::signedInChanged, this, &SettingsForm::canSaveStatusChanged);
    connect(session_, &SessionModel::signedInChanged, this, &SettingsForm::followIdentity);
  }
  emit sessionChanged();
  emit serverRowsChanged();
  emit canSaveStatusChanged();
}

// The equality test spares the bindings a signal when the text is set to what it already is. The
// button depends on this text, hence the second signal.
void SettingsForm::setStatusText(const QString& text) {
  if (statusText_ == text) return;
  statusText_ = text;
  emit statusTextChanged();
  emit canSaveStatusChanged();
}

QString SettingsForm::savedStatus() const {
  if (!session_ || !session_->user() || !session_->user()->statusText) return {};
  return qt(*session_->user()->statusText);
}

// Compares with the session's user rather than a stored copy, so a successful save turns the
// button off by itself. Qt treats a null and an empty string as equal: no saved status and an
// empty field leave nothing to save.
bool SettingsForm::canSaveStatus() const { return !savingProfile_ && statusText_ != savedStatus(); }

// Exactly the entry whose text equals the session's URL is active; the comparison does not
// normalise either side.
QVariantList SettingsForm::serverRows() const {
  QVariantList rows;
  if (!session_) return rows;
  for (const QString& entry : session_->servers())
    rows.append(QVariantMap{{"url", entry},
                            {"name", serverDisplayName(entry, session_->servers())},
                            {"active", entry == session_->serverURL()}});
  return rows;
}

QString SettingsForm::appVersion() {
  const QString version = QCoreApplication::applicationVersion();
  return version.isEmpty() ? QStringLiteral("0.1") : version;
}

QString SettingsForm::coreVersion() { return qt(b::coreVersion()); }

QString SettingsForm::biometricFooter() const {
  if (session_ && session_->biometricAvailable())
    return QStringLiteral("Beim Start mit Biometrischer Entsperrung (oder Code) entsperren.");
  return QStringLiteral("Keine Biometrie/kein Geräte-Code eingerichtet.");
}

QString SettingsForm::serverDisplayName(const QString& entry) { return serverHostLabel(entry); }

QString SettingsForm::serverDisplayName(const QString& entry, const QStringList& all) {
  return serverNameAmong(entry, all);
}

// User ids alone do not tell servers apart: user 7 on two servers gives two identities. Signed
// out, the result is empty, which never equals a real identity because that contains at least the
// line break.
QString SettingsForm::identity() const {
  if (!session_ || !session_->user()) return {};
  return session_->serverURL() + u'\n' + QString::number(session_->user()->id);
}

// Only the first call loads the status, so showing the page again keeps text that was typed but
// not saved. The identity is noted with it as the base for followIdentity().
void SettingsForm::shown() {
  if (loadedStatus_) return;
  setStatusText(savedStatus());
  statusIdentity_ = identity();
  loadedStatus_ = true;
}

// Signed in anew (a switch, another server): the field shows that user's
// status. A save of the same user's status changes nothing here.
void SettingsForm::followIdentity() {
  // Before the first shown() there is no field content to replace. Signing out counts as a change
  // too: identity and saved status are then empty, and the field is cleared.
  if (!loadedStatus_ || identity() == statusIdentity_) return;
  statusIdentity_ = identity();
  setStatusText(savedStatus());
}

void SettingsForm::chooseServer(const QString& entry) {
  if (!session_ || entry == session_->serverURL()) return;
  session_->switchServer(entry);
  emit closeRequested();
}

// The server in use cannot be removed here; the request is ignored.
void SettingsForm::removeServer(const QString& entry) {
  if (!session_ || entry == session_->serverURL()) return;
  session_->removeServer(entry);
}

// Closing may destroy this form, so the session is held in a local pointer and no member is
// touched after the signal.
void SettingsForm::signOut() {
  QPointer<SessionModel> session = session_;
  emit closeRequested();
  if (session) session->logout();
}

// The text is copied when the task is made; what is typed during the save stays in the field and
// is not sent.
void SettingsForm::saveStatus() {
  const auto client = session_ ? session_->client() : nullptr;
  if (!client) return;
  setSavingProfile(true);
  runCoreTask(
      session_->tasks(), this,
      [client, text = statusText_.toStdString()] { return client->profileUpdate(text); },
      [](SettingsForm& form, CoreResult<b::FfiUser> result) {
        // A failed save keeps the typed text; the button simply comes back.
        if (result.ok() && form.session_) form.session_->setUser(std::move(result.value()));
        // Comes after setUser() so that the button is judged against the new status. Saved "away"
        // and typed "busy": once the returned user carries "busy" the button stays off, while
        // after a failure the texts differ and it comes back. Clearing the flag first would enable
        // it for a moment.
        form.setSavingProfile(false);
      });
}

void SettingsForm::pickPicture(const QUrl& file) {
  if (!file.isLocalFile()) return;
  // Stays set across both tasks. Each way out has to clear it: a failed read or scaling, no
  // client, and the end of the upload.
  setUploadingAvatar(true);
  runCoreTask(
      *QThreadPool::globalInstance(), this,
      [path = file.toLocalFile()] { return scaledAvatar(path); },
      [](SettingsForm& form, CoreResult<std::optional<QByteArray>> result) {
        // Two kinds of failure end here: the task itself failed, or it ran and found no usable
        // picture.
        if (!result.ok() || !result.value()) {
          form.setUploadingAvatar(false);
          return;
        }
        form.uploadAvatar(std::move(*result.value()));
      });
}

// The client is fetched only now, after the scaling, because the session may have changed or
// signed out in the meantime.
void SettingsForm::uploadAvatar(QByteArray jpeg) {
  const auto client = session_ ? session_->client() : nullptr;
  if (!client) {
    setUploadingAvatar(false);
    return;
  }
  runCoreTask(
      session_->tasks(), this,
      [client, jpeg = std::move(jpeg)] {
        // The client call takes a byte vector, so the picture is copied over inside the task, away
        // from the main thread.
        const std::vector<std::uint8_t> bytes(jpeg.begin(), jpeg.end());
        (void)client->profileAvatar(bytes, "avatar.jpg", "image/jpeg");
        // Asks for the user again after the upload, so the session receives a full record fetched
        // after the picture was sent.
        return client->me();
      },
      [](SettingsForm& form, CoreResult<b::FfiUser> result) {
        if (result.ok() && form.session_) form.session_->setUser(std::move(result.value()));
        form.setUploadingAvatar(false);
      });
}

void SettingsForm::setSavingProfile(bool saving) {
  if (savingProfile_ == saving) return;
  savingProfile_ = saving;
  emit savingProfileChanged();
  emit canSaveStatusChanged();
}

void SettingsForm::setUploadingAvatar(bool uploading) {
  if (uploadingAvatar_ == uploading) return;
  uploadingAvatar_ = uploading;
  emit uploadingAvatarChanged();
}

}  // namespace tavrin_app
