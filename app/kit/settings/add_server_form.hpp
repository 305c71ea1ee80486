#pragma once
// The add-server sheet's own state: the typed fields, when the code field
// shows, when "Anmelden" may be pressed, when the sheet closes and what its
// going resets. All sign-in logic stays with the session. The password lives
// only in this object's memory and in the session's pending credentials.
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>

#include "session/session_model.hpp"

namespace tavrin_app {

class AddServerForm : public QObject {
  Q_OBJECT
  QML_ELEMENT

  Q_PROPERTY(tavrin_app::SessionModel* session READ session WRITE setSession NOTIFY sessionChanged)
  Q_PROPERTY(QString server READ server WRITE setServer NOTIFY fieldsChanged)
  Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY fieldsChanged)
  Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY fieldsChanged)
  Q_PROPERTY(QString totpCode READ totpCode WRITE setTotpCode NOTIFY fieldsChanged)
  Q_PROPERTY(bool submitted READ submitted NOTIFY submittedChanged)
  Q_PROPERTY(bool brauchtCode READ brauchtCode NOTIFY stateChanged)
  Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY stateChanged)
  // The phone button: a code is asked for and a phone approval is possible,
  // and no approval panel shows.
  Q_PROPERTY(bool showsPhoneButton READ showsPhoneButton NOTIFY stateChanged)

 public:
  explicit AddServerForm(QObject* parent = nullptr);
  ~AddServerForm() override;

  SessionModel* session() const { return session_; }
  void setSession(SessionModel* session);
  QString server() const { return server_; }
  void setServer(const QString& text);
  QString username() const { return username_; }
  void setUsername(const QString& text);
  QString password() const { return password_; }
  void setPassword(const QString& text);
  QString totpCode() const { return totpCode_; }
  void setTotpCode(const QString& text);
  bool submitted() const { return submitted_; }
  bool brauchtCode() const;
  bool canSubmit() const;
  bool showsPhoneButton() const;

  // "Anmelden".
  Q_INVOKABLE void submit();
  // The phone button: the pending credentials go again without a code.
  Q_INVOKABLE void usePhone();
  // The sheet went, for whatever reason: a pending approval is given up.
  Q_INVOKABLE void gone();

 signals:
  void sessionChanged();
  void fieldsChanged();
  void submittedChanged();
  void stateChanged();
  // The sign-in of this sheet succeeded, or its phone approval was confirmed.
  void closeRequested();

 private:
  void workingChanged();
  void approvalChanged();
  void attemptChanged();
  void setField(QString& field, const QString& text);

  QPointer<SessionModel> session_;
  QString server_;
  QString username_;
  QString password_;
  QString totpCode_;
  bool submitted_ = false;
  bool confirmedBefore_ = false;
  bool isGone_ = false;
};

}  // namespace tavrin_app
