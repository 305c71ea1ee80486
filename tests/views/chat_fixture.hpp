#pragma once
// The chat pane's test world for QML: the messaging world on the stand-in
// server (Anna, Ben and Clara, their direct chat and their group), Anna signed
// in, messages stored as if sent earlier or sent now by another user.
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJSEngine>
#include <QObject>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>

#include "chat/chat_values.hpp"
#include "chat/message_record.hpp"
#include "core/message_test_support.hpp"
#include "server/activity_store.hpp"
#include "server/cloud_store.hpp"
#include "server/file_store.hpp"
#include "server/message_store.hpp"
#include "shell/app_fonts.hpp"
#include "view_models/signed_in_session.hpp"

class ChatFixture : public QObject {
  Q_OBJECT

 public:
  // Files the application asks the desktop to open are recorded instead.
  explicit ChatFixture(QObject* parent = nullptr) : QObject(parent) {
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "recordOpened");
  }
  ~ChatFixture() override {
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    close();
  }

  Q_INVOKABLE QStringList openedFiles() const { return opened_; }
  Q_INVOKABLE void recordOpened(const QUrl& url) { opened_.append(url.toLocalFile()); }

  // A fresh world; returns Anna's session, kept by the fixture.
  Q_INVOKABLE QObject* open() {
    close();
    world_ = std::make_unique<tavrin_test::support::MessagingWorld>();
    world_->seed();
    session_ = std::make_unique<tavrin_test::support::SignedInSession>(
        world_->server.base_url(), tavrin_test::support::kAnnaToken);
    QJSEngine::setObjectOwnership(session_.get(), QJSEngine::CppOwnership);
    return session_.get();
  }
  Q_INVOKABLE void close() {
    opened_.clear();
    session_.reset();
    world_.reset();
  }

  // "group" or "direct" as Anna's list shows it; unreadCount overrides the
  // count when not negative.
  Q_INVOKABLE QVariantMap conversation(const QString& which, int unreadCount = -1) const {
    auto c = session_->client()->conversation(conversationId(which));
    if (unreadCount >= 0) c.unreadCount = unreadCount;
    return tavrin_app::chat_values::conversation(c);
  }

  Q_INVOKABLE qint64 userId(const QString& name) const { return user(name).id; }

  // Stores a message of `author` ("anna", "ben", "clara") sent `secondsAgo`.
  // Extras: replyTo (id), edited (bool), deleted (bool), system (bool),
  // reactions ([{emoji, users: [names]}]), threadOf (the root's id: a thread
  // reply, not shown in the timeline).
  Q_INVOKABLE qint64 add(const QString& which, const QString& author, const QString& body,
                         int secondsAgo, const QVariantMap& extras = {}) {
    const auto created = std::time(nullptr) - secondsAgo;
    tavrin_test::StoredMessage message{.conversation_id = conversationId(which),
                                       .user_id = user(author).id,
                                       .body = body.toStdString(),
                                       .created_at = tavrin_test::server_time(created)};
    if (extras.contains(QStringLiteral("replyTo")))
      message.reply_to_id = extras.value(QStringLiteral("replyTo")).toLongLong();
    if (extras.value(QStringLiteral("edited")).toBool())
      message.edited_at = tavrin_test::server_time(created + 60);
    message.deleted = extras.value(QStringLiteral("deleted")).toBool();
    if (extras.value(QStringLiteral("system")).toBool()) message.type = "system";
    for (const auto& entry : extras.value(QStringLiteral("reactions")).toList()) {
      const auto map = entry.toMap();
      tavrin_test::StoredReaction reaction{
          .emoji = map.value(QStringLiteral("emoji")).toString().toStdString(), .users = {}};
      for (const auto& name : map.value(QStringLiteral("users")).toStringList())
        reaction.users.push_back(user(name).id);
      message.reactions.push_back(std::move(reaction));
    }
    std::int64_t id = 0;
    world_->server.state().with([&](tavrin_test::StateData& data) {
      id = store(data, std::move(message), extras.value(QStringLiteral("threadOf")).toLongLong());
    });
    return id;
  }

  // A message of `author` with one attachment at "/files/<fileName>": a
  // picture when `picture`, else the text as its bytes; without `stored` the
  // server answers 404; with `threadOf`, a reply in that root's thread.
  Q_INVOKABLE qint64 addAttachment(const QString& which, const QString& author,
                                   const QString& originalName, const QString& mimeType,
                                   const QString& fileName, bool picture, bool stored = true,
                                   qint64 threadOf = 0) {
    tavrin_test::StoredMessage message{
        .conversation_id = conversationId(which),
        .user_id = user(author).id,
        .type = "file",
        .created_at = tavrin_test::server_time(std::time(nullptr) - 30)};
    message.attachments.push_back({.filename = fileName.toStdString(),
                                   .original_name = originalName.toStdString(),
                                   .mime_type = mimeType.toStdString(),
                                   .size = 1000});
    if (stored) {
      tavrin_test::store_file(
          world_->server.state(), fileName.toStdString(), mimeType.toStdString(),
          picture ? tavrin_test::png_picture(120, 90) : std::string("%PDF-1.4"));
    }
    std::int64_t id = 0;
    world_->server.state().with(
        [&](tavrin_test::StateData& data) { id = store(data, std::move(message), threadOf); });
    return id;
  }

  // The message as Anna's client reads it, as the opaque record a sheet takes.
  Q_INVOKABLE QVariant messageRecord(qint64 id) const {
    return QVariant::fromValue(session_->client()->threadReplies(id, 1, std::nullopt).root);
  }

  // `count` messages "1" … of `author`, a minute apart, the last one
  // `secondsAgo`.
  Q_INVOKABLE void addMany(const QString& which, const QString& author, int count, int secondsAgo) {
    for (int i = 1; i <= count; ++i)
      add(which, author, QString::number(i), secondsAgo + (count - i) * 60);
  }

  // `reader` has received and read `which` up to `secondsAgo`.
  Q_INVOKABLE void setRead(const QString& which, const QString& reader, int secondsAgo) {
    const auto when = tavrin_test::server_time(std::time(nullptr) - secondsAgo);
    world_->server.state().with([&](tavrin_test::StateData& data) {
      auto& times =
          data.area<tavrin_test::MessageData>().receipts[{conversationId(which), user(reader).id}];
      times.last_read_at = when;
      times.delivered_at = when;
    });
  }

  // `author` starts typing in `which`.
  Q_INVOKABLE void typingAs(const QString& author, const QString& which) {
    const auto client =
        tavrin_app::binding::FfiClient::withToken(world_->server.base_url(), user(author).token);
    client.sendTyping(client.conversation(conversationId(which)).threadId);
  }

  // Connects Anna's session to the live endpoint; true once it is subscribed.
  Q_INVOKABLE bool goLive() {
    session_->startLive(world_->server.live_url(), tavrin_test::support::kAnnaToken);
    return world_->server.live_log().wait_for_subscribed(1, std::chrono::seconds(10));
  }

  // `author` sends a message now, through the server, as the live connection
  // reports it.
  Q_INVOKABLE qint64 sendAs(const QString& author, const QString& which, const QString& body) {
    const auto client =
        tavrin_app::binding::FfiClient::withToken(world_->server.base_url(), user(author).token);
    auto thread = client.conversation(conversationId(which)).threadId;
    return client.sendMessage(thread, body.toStdString(), std::nullopt).id;
  }

  // A file with `text` in a folder of the fixture; its address.
  Q_INVOKABLE QUrl writeTempFile(const QString& name, const QString& text) {
    const QString path = files_.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(text.toUtf8());
    return QUrl::fromLocalFile(path);
  }

  // Makes the local folder `folder` (and its parents); whether it is there.
  Q_INVOKABLE bool makeFolder(const QUrl& folder) const {
    return QDir().mkpath(folder.toLocalFile());
  }
  // The bytes of a local file, in hexadecimal; empty when it cannot be read.
  Q_INVOKABLE QString bytesOf(const QUrl& file) const {
    QFile source(file.toLocalFile());
    if (!source.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(source.readAll().toHex());
  }

  // The application's fonts, as the application sets them at its start;
  // the other views keep Qt's default so that their measures stay put.
  Q_INVOKABLE void useAppFonts() { tavrin_app::useAppFonts(*qGuiApp); }

  // The next upload finishes only after `ms` milliseconds: the pane shows
  // the upload running meanwhile.
  // The server holds its next answer for `path` (a download) this long.
  Q_INVOKABLE void delayNextDownload(const QString& path, int ms) {
    world_->server.script_path(path.toStdString(),
                               {.delay = std::chrono::milliseconds(ms), .times = 1});
  }
  Q_INVOKABLE void delayNextUpload(int ms) {
    world_->server.script_action("messenger-external", "upload_finalize",
                                 {.delay = std::chrono::milliseconds(ms), .times = 1});
  }

  // The demo clouds of Anna, Ben and Clara (folders, files of every verdict,
  // thumbnails); returns nothing.
  Q_INVOKABLE void seedCloud() { tavrin_test::seed_demo_cloud(world_->server.state()); }
  // The id of Anna's cloud item named `name`, 0 when there is none.
  Q_INVOKABLE qint64 cloudItemId(const QString& name) const {
    std::int64_t id = 0;
    world_->server.state().with([&](tavrin_test::StateData& data) {
      for (const auto& item : data.area<tavrin_test::CloudData>().items)
        if (item.name == name.toStdString()) id = item.id;
    });
    return id;
  }
  // A message of `author` that shares the cloud item `itemId`, with the
  // share's expiry text (none when empty); with `threadOf`, a reply in the
  // thread of that root.
  Q_INVOKABLE qint64 addCloudCard(const QString& which, const QString& author, qint64 itemId,
                                  const QString& expiresAt, int secondsAgo, qint64 threadOf = 0) {
    std::int64_t id = 0;
    world_->server.state().with([&](tavrin_test::StateData& data) {
      const auto* item = data.area<tavrin_test::CloudData>().find(itemId);
      if (!item) return;
      std::optional<tavrin_test::CloudGrant> grant;
      if (!expiresAt.isEmpty())
        grant = tavrin_test::CloudGrant{.expires_at = expiresAt.toStdString()};
      tavrin_test::StoredMessage message{
          .conversation_id = conversationId(which),
          .user_id = user(author).id,
          .body = item->name,
          .created_at = tavrin_test::server_time(std::time(nullptr) - secondsAgo)};
      message.context = tavrin_test::cloud_card_json(*item, grant).dump();
      id = store(data, std::move(message), threadOf);
    });
    return id;
  }
  // A scheduled message of Anna in `which`, `secondsAhead` from now.
  Q_INVOKABLE qint64 addScheduled(const QString& which, const QString& body, int secondsAhead,
                                  const QString& status, int attachments) {
    auto staged = nlohmann::json::array();
    for (int i = 0; i < attachments; ++i)
      staged.push_back({{"filename", "staged" + std::to_string(i) + ".pdf"},
                        {"original_name", "Anhang " + std::to_string(i + 1) + ".pdf"},
                        {"mime_type", "application/pdf"},
                        {"size", 1000}});
    std::int64_t id = 0;
    world_->server.state().with([&](tavrin_test::StateData& data) {
      id = data.area<tavrin_test::ActivityData>()
               .add_scheduled({.conversation_id = conversationId(which),
                               .user_id = world_->anna.id,
                               .body = body.toStdString(),
                               .attachments = staged,
                               .scheduled_at = std::time(nullptr) + secondsAhead,
                               .status = status.toStdString()})
               .id;
    });
    return id;
  }

  // An entry of Anna's activity feed: `author` did `kind` in `which` with a
  // new message `body`, unread.
  Q_INVOKABLE void addActivity(const QString& kind, const QString& author, const QString& which,
                               const QString& body, int secondsAgo) {
    const auto message = add(which, author, body, secondsAgo);
    world_->server.state().with([&](tavrin_test::StateData& data) {
      data.area<tavrin_test::ActivityData>().add_activity(
          {.user_id = world_->anna.id,
           .type = kind.toStdString(),
           .actor_id = user(author).id,
           .message_id = message,
           .conversation_id = conversationId(which),
           .created_at = tavrin_test::server_time(std::time(nullptr) - secondsAgo)});
    });
  }

  // The server goes away (its port closed, every connection dropped) and
  // comes back on the same port with its data.
  Q_INVOKABLE void stopServer() { world_->server.stop(); }
  Q_INVOKABLE void restartServer() { world_->server.restart(); }

  // Where a test may save pictures of its sheets; empty: nowhere.
  Q_INVOKABLE QString screenshotFolder() const {
    return qEnvironmentVariable("TAVRIN_SHEET_SCREENSHOTS");
  }

 private:
  std::int64_t conversationId(const QString& which) const {
    return which == QStringLiteral("direct") ? world_->direct_anna_ben : world_->group;
  }
  // Stores `message`; with a root id (not 0), as a reply in that root's
  // thread, not shown in the timeline.
  static std::int64_t store(tavrin_test::StateData& data, tavrin_test::StoredMessage message,
                            std::int64_t threadOf) {
    auto& messages = data.area<tavrin_test::MessageData>();
    if (threadOf != 0) {
      messages.find(threadOf)->thread_id = threadOf;
      message.thread_id = threadOf;
      message.shown_in_channel = false;
    }
    return messages.add(std::move(message)).id;
  }
  const tavrin_test::User& user(const QString& name) const {
    if (name == QStringLiteral("ben")) return world_->ben;
    if (name == QStringLiteral("clara")) return world_->clara;
    return world_->anna;
  }

  std::unique_ptr<tavrin_test::support::MessagingWorld> world_;
  std::unique_ptr<tavrin_test::support::SignedInSession> session_;
  QStringList opened_;
  QTemporaryDir files_;
};
