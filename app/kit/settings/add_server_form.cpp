/*
 * Keeps the typed sign-in fields and derives from them, together with the session's state, what
 * the sheet may offer. submit() passes the fields to the session, whose signals then drive the
 * rest: a finished attempt or a newly confirmed approval asks the sheet to close, and a refused
 * code empties the code field. gone() ends the sheet's part and runs at the latest from the
 * destructor.
 */
#include "add_server_form.hpp"

#include <QMetaObject>

#include "settings/typed_text.hpp"

namespace tavrin_app {

AddServerForm::AddServerForm(QObject* parent) : QObject(parent) {}

AddServerForm::~AddServerForm() { gone(); }

void AddServerForm::setSession(SessionModel* session) {
  if (session_ == session) return;
  // Without this the former session would go on driving the form through its signals.
  if (session_) disconnect(session_, nullptr, this, nullptr);
  session_ = session;
  if (session_) {
    // Starts from the present value, so an approval confirmed before this form joined does not
    // count as news.
    confirmedBefore_ = session_->freigabeBestaetigt();
    connect(session_, &SessionModel::isWorkingChanged, this, &AddServerForm::workingChanged);
    connect(session_, &SessionModel::freigabeChanged, this, &AddServerForm::approvalChanged);
    connect(session_, &SessionModel::zweiterFaktorVersuchChanged, this,
            &AddServerForm::attemptChanged);
    connect(session_, &SessionModel::zweiterFaktorChanged, this, &AddServerForm::stateChanged);
  }
  emit sessionChanged();
  emit stateChanged();
}

void AddServerForm::setField(QString& field, const QString& text) {
  if (field == text) return;
  field = text;
  emit fieldsChanged();
  emit stateChanged();
}

void AddServerForm::setServer(const QString& text) { setField(server_, text); }
void AddServerForm::setUsername(const QString& text) { setField(username_, text); }
void AddServerForm::setPassword(const QString& text) { setField(password_, text); }
void AddServerForm::setTotpCode(const QString& text) { setField(totpCode_, text); }

bool AddServerForm::brauchtCode() const {
  if (!session_) return false;
  const QString state = session_->zweiterFaktorArt();
  return state == u"required" || state == u"invalid" || state == u"totpNotAllowed";
}

// A code counts only if something is left after trimming: with all three fields filled and the
// state "required", a blank code keeps the button off, while with no code asked for the same
// fields suffice.
bool AddServerForm::canSubmit() const {
  if (!session_ || session_->isWorking()) return false;
  if (server_.isEmpty() || username_.isEmpty() || password_.isEmpty()) return false;
  return !brauchtCode() || !trimmedBlanks(totpCode_).isEmpty();
}

bool AddServerForm::showsPhoneButton() const {
  return session_ && !session_->hasFreigabe() && brauchtCode() && session_->handyMoeglich();
}

// The flag is set before login() because workingChanged() ignores attempts made without it, and
// the busy state may change while login() runs. It is never taken back, so submittedChanged fires
// once at most.
void AddServerForm::submit() {
  if (!session_) return;
  if (!submitted_) {
    submitted_ = true;
    emit submittedChanged();
  }
  session_->login(server_, username_, password_, totpCode_);
}

void AddServerForm::usePhone() {
  if (!session_) return;
  session_->clearZweiterFaktor();
  session_->freigabeErneuern();
}

// Acts once, so an explicit call followed by the destructor resets the session a single time.
void AddServerForm::gone() {
  if (isGone_) return;
  isGone_ = true;
  if (session_ && session_->hasFreigabe()) session_->anmeldungZuruecksetzen();
}

void AddServerForm::workingChanged() {
  emit stateChanged();
  if (session_->isWorking() || !submitted_) return;
  // The session clears its busy flag before it records a failure: the
  // verdict waits until the session's update is complete.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Checked again because the session may have gone or started another attempt since the
        // call was queued. An open approval keeps the sheet up; approvalChanged() closes it later.
        if (!session_ || session_->isWorking()) return;
        if (!session_->hasErrorMessage() && !session_->hasFreigabe()) emit closeRequested();
      },
      Qt::QueuedConnection);
}

// Reacts to the step from unconfirmed to confirmed, not to the state: a repeated signal while it
// stays confirmed finds confirmedBefore_ true and closes nothing.
void AddServerForm::approvalChanged() {
  emit stateChanged();
  const bool confirmed = session_->freigabeBestaetigt();
  const bool becameConfirmed = confirmed && !confirmedBefore_;
  confirmedBefore_ = confirmed;
  if (becameConfirmed && submitted_) emit closeRequested();
}

// Going through the setter also emits stateChanged, so canSubmit() turns false until a new code is
// typed.
void AddServerForm::attemptChanged() {
  if (session_->zweiterFaktorArt() == u"invalid") setTotpCode(QString());
}

}  // namespace tavrin_app
