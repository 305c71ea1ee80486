#pragma once
// Rows for the list views' tests, put into a real ConversationListModel the
// way the model takes them (one conversation at a time, live events).
#include <QObject>
#include <QVariantMap>

#include "conversations/conversation_list_model.hpp"

class ConversationFixture : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // Keys as the model's roles name them; absent keys stay absent.
  Q_INVOKABLE void add(tavrin_app::ConversationListModel* model, const QVariantMap& row) const {
    tavrin_app::binding::FfiConversation c{};
    c.id = row.value(QStringLiteral("conversationId")).toLongLong();
    c.threadId = row.value(QStringLiteral("threadId"), static_cast<qint64>(c.id)).toLongLong();
    c.kind = row.value(QStringLiteral("kind"), QStringLiteral("direct")).toString().toStdString();
    c.title = row.value(QStringLiteral("title")).toString().toStdString();
    c.unreadCount = row.value(QStringLiteral("unreadCount")).toLongLong();
    c.lastMessage = text(row, "lastMessage");
    c.lastMessageAt = text(row, "lastMessageAt");
    if (row.contains(QStringLiteral("partnerId")))
      c.partnerId = row.value(QStringLiteral("partnerId")).toLongLong();
    c.partnerAvatar = text(row, "partnerAvatar");
    c.avatarUrl = text(row, "avatarUrl");
    c.muted = row.value(QStringLiteral("muted")).toBool();
    c.pinned = row.value(QStringLiteral("pinned")).toBool();
    model->prepend(std::move(c));
  }

  Q_INVOKABLE void presence(tavrin_app::ConversationListModel* model, qint64 userId,
                            bool online) const {
    model->handle(tavrin_app::chat_events::Presence{userId, online});
  }

  // Where a test may save a picture of what it shows; empty: nowhere.
  Q_INVOKABLE QString screenshotPath() const {
    return qEnvironmentVariable("TAVRIN_LIST_SCREENSHOT");
  }

 private:
  static std::optional<std::string> text(const QVariantMap& row, const char* key) {
    const auto value = row.value(QString::fromLatin1(key));
    if (!value.isValid() || value.isNull()) return std::nullopt;
    return value.toString().toStdString();
  }
};
