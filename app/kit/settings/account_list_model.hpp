#pragma once
// The three account lists of the settings window, one model built three ways:
// the signed-in devices (revoke), the blocked users (unblock) and the archived
// conversations (restore). Each page makes its own model and loads it every
// time it is shown; server calls run on the session's pool.
//
// A row leaves the list only once the server has confirmed its action: a
// device that stays signed in must not look signed out.
#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "session/session_model.hpp"

namespace tavrin_app {

class AccountListModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT

  Q_PROPERTY(tavrin_app::SessionModel* session READ session WRITE setSession NOTIFY sessionChanged)
  Q_PROPERTY(Art art READ art WRITE setArt NOTIFY artChanged)
  Q_PROPERTY(QString title READ title NOTIFY artChanged)
  Q_PROPERTY(QString emptyText READ emptyText NOTIFY artChanged)
  Q_PROPERTY(QString actionText READ actionText NOTIFY artChanged)
  Q_PROPERTY(int count READ count NOTIFY countChanged)
  Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
  Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
  Q_PROPERTY(bool hasErrorText READ hasErrorText NOTIFY errorTextChanged)
  // The empty text shows only after a load that succeeded with no rows.
  Q_PROPERTY(bool showsEmptyText READ showsEmptyText NOTIFY showsEmptyTextChanged)

 public:
  enum class Art { Geraete, Blockierte, Archiv };
  Q_ENUM(Art)

  enum Role {
    IdRole = Qt::UserRole + 1,
    TitleRole,      // device name ("Gerät" without one), user name, conversation title
    InfoRole,       // platform · last use; e-mail; empty for conversations
    IsCurrentRole,  // the token of this client (devices only)
    CanActRole,     // the row offers its action (not the current device)
  };
  Q_ENUM(Role)

  explicit AccountListModel(QObject* parent = nullptr);

  SessionModel* session() const { return session_; }
  void setSession(SessionModel* session);
  Art art() const { return art_; }
  void setArt(Art art);
  QString title() const;
  QString emptyText() const;
  QString actionText() const;
  int count() const { return static_cast<int>(rows_.size()); }
  bool loading() const { return loading_; }
  QString errorText() const { return errorText_.value_or(QString()); }
  bool hasErrorText() const { return errorText_.has_value(); }
  bool showsEmptyText() const { return rows_.empty() && !loading_ && !errorText_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  // Loads the list; without a client nothing happens.
  Q_INVOKABLE void load();
  // The row's action (revoke, unblock, restore) for the row with this id.
  Q_INVOKABLE void act(qint64 id);

  // The info line of a device: platform and last use, those present.
  static QString deviceInfo(const std::optional<std::string>& platform,
                            const std::optional<std::string>& lastUsedAt);

  struct Row {
    std::int64_t id = 0;
    QString title;
    QString info;
    bool isCurrent = false;
  };

 signals:
  void sessionChanged();
  void artChanged();
  void countChanged();
  void loadingChanged();
  void errorTextChanged();
  void showsEmptyTextChanged();

 private:
  void setLoading(bool loading);
  void setErrorText(const QString& text);
  void replaceRows(std::vector<Row> rows);
  void removeRow(std::int64_t id);
  // Announces the derived empty-text flag after any of its inputs changed.
  void refreshEmptyText();

  QPointer<SessionModel> session_;
  Art art_ = Art::Geraete;
  std::vector<Row> rows_;
  bool loading_ = true;
  std::optional<QString> errorText_;
  bool showsEmptyText_ = false;
};

}  // namespace tavrin_app
