#pragma once
// A plain list of messages as a list model, in the order it is given: the
// replies of a thread. Its roles are the message's fields by name plus isOwn,
// as the message bubble reads them.
#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <cstdint>
#include <functional>
#include <vector>

#include "xbind/app_types.hpp"

namespace tavrin_app {

class MessageList : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("A message list belongs to its view model.")
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  explicit MessageList(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  int count() const { return rowCount(); }
  // Every role of a row, by role name.
  Q_INVOKABLE QVariantMap get(int row) const;
  Q_INVOKABLE int indexOfId(qint64 id) const;

  void setCurrentUserId(std::int64_t id) { currentUserId_ = id; }
  const std::vector<binding::FfiMessage>& messages() const { return messages_; }
  // The first message with that id, or null.
  const binding::FfiMessage* find(std::int64_t id) const;

  void replaceAll(std::vector<binding::FfiMessage> messages);
  void append(binding::FfiMessage message);
  // Changes the first message with that id; false when there is none.
  bool change(std::int64_t id, const std::function<void(binding::FfiMessage&)>& edit);

 signals:
  void countChanged();

 private:
  std::int64_t currentUserId_ = 0;
  std::vector<binding::FfiMessage> messages_;
};

}  // namespace tavrin_app
