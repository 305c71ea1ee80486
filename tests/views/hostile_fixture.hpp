/*
 * Seeds a server in which one HTML string stands in for most names, signs a client in to it, and
 * counts the connections that reach the picture address inside that string. open() has to run
 * first: it starts the listener before seed() builds the string, because the string contains the
 * listener's port. The ids noted while seeding are what conversation(), threadRoot() and
 * cloudFolder() hand to the tests later. World and session are replaced on every open(), while the
 * listener and its count live as long as the fixture.
 */
#pragma once
// A world on the stand-in server where everything another party names carries
// markup: Ben, the group, a channel, a file, a reaction, a system notice, a
// device, a federation peer and its host, cloud folders and files are all
// called `<img src="http://127.0.0.1:PORT/leak"><b>X</b>` and a long tail,
// where PORT is a local listening socket that counts who connects. A view that
// read the name as markup would show a bold "X" and fetch the picture from that
// port; one that did not elide it would push a row's buttons out of sight.
#include <QEventLoop>
#include <QJSEngine>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QQmlEngine>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QVariantMap>
#include <ctime>
#include <memory>
#include <string>

#include "chat/chat_values.hpp"
#include "core/message_test_support.hpp"
#include "server/account_store.hpp"
#include "server/activity_store.hpp"
#include "server/cloud_store.hpp"
#include "server/conversation_store.hpp"
#include "server/federation_store.hpp"
#include "server/file_store.hpp"
#include "server/message_store.hpp"
#include "view_models/signed_in_session.hpp"

class HostileFixture : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString name READ name NOTIFY opened)
  Q_PROPERTY(QString leakAddress READ leakAddress NOTIFY opened)

 public:
  using QObject::QObject;
  ~HostileFixture() override { close(); }

  // Valid once the world is open.
  QString name() const {
    // Built afresh on each call from the current port. Before the first open() nothing listens, so
    // the port in it would be 0.
    return QStringLiteral(
               "<img src=\"%1\"><b>X</b> Maximiliane Alexandra von Hohenberg-Sigmaringen")
        .arg(leakAddress());
  }
  QString leakAddress() const {
    return QStringLiteral("http://127.0.0.1:%1/leak").arg(leak_.serverPort());
  }

  // How many connections reached the leak port before this call. A probe
  // connects last: every connection begun earlier is queued before it.
  Q_INVOKABLE int leaks() {
    QTcpSocket probe;
    // Connecting to a listener in the same thread works without an accept: the system completes
    // the connection and queues it until the loop below takes it.
    probe.connectToHost(QHostAddress::LocalHost, leak_.serverPort());
    // -1 means the measurement failed and is not a count; a test has to tell it apart from 0.
    if (!probe.waitForConnected(5000)) return -1;
    for (;;) {
      if (!leak_.hasPendingConnections() && !leak_.waitForNewConnection(5000)) return -1;
      // Taking ownership closes each connection at the end of its turn, unanswered; left alone,
      // the socket would stay a child of the server.
      std::unique_ptr<QTcpSocket> came(leak_.nextPendingConnection());
      // The probe is known by its port and returned on before the increment, so it is not counted.
      // With two fetches queued ahead of it, leaked_ goes from 0 to 2 and the call returns 2; a
      // second call with nothing new returns 2 again.
      if (came->peerPort() == probe.localPort()) return leaked_;
      ++leaked_;
    }
  }

  // Asks the network access of the engine that made `item` for the leak
  // address; the reply's error (0: it was fetched).
  Q_INVOKABLE int fetchThroughEngine(QObject* item) {
    // The item must come from a QML engine, since qmlEngine() gives null for other objects. The
    // caller owns a reply from get(), hence the unique_ptr.
    std::unique_ptr<QNetworkReply> reply(
        qmlEngine(item)->networkAccessManager()->get(QNetworkRequest(QUrl(leakAddress()))));
    QEventLoop loop;
    connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) loop.exec();
    return reply->error();
  }

  // The hostile world with Anna signed in; returns her session, kept here.
  Q_INVOKABLE QObject* open() {
    close();
    // The listener survives close(), so a second open() keeps the same port and skips listen(). No
    // port is given, so the system picks a free one.
    if (!leak_.isListening()) leak_.listen(QHostAddress::LocalHost);
    world_ = std::make_unique<tavrin_test::support::MessagingWorld>();
    world_->seed();
    // Renames what the world's own seed has just created, so it must follow it; it also precedes
    // the sign-in, so the client never reads the original names.
    seed();
    session_ = std::make_unique<tavrin_test::support::SignedInSession>(
        world_->server.base_url(), tavrin_test::support::kAnnaToken);
    // A parentless QObject returned from an invokable would otherwise belong to the QML engine,
    // whose garbage collector could delete it while session_ still holds it.
    QJSEngine::setObjectOwnership(session_.get(), QJSEngine::CppOwnership);
    emit opened();
    return session_.get();
  }
  Q_INVOKABLE void close() {
    // The session goes first because its client talks to the server inside world_. Resetting empty
    // pointers does nothing, so closing twice or before open() is fine.
    session_.reset();
    world_.reset();
  }

  // "group", "direct" (with Ben), "channel" or "archived" as Anna's client
  // reads it.
  Q_INVOKABLE QVariantMap conversation(const QString& which) const {
    return tavrin_app::chat_values::conversation(session_->client()->conversation(idOf(which)));
  }
  Q_INVOKABLE qint64 userId(const QString& who) const {
    return who == QStringLiteral("ben") ? world_->ben.id : world_->anna.id;
  }
  Q_INVOKABLE qint64 threadRoot() const { return threadRoot_; }
  Q_INVOKABLE QVariant threadRecord() const {
    return QVariant::fromValue(
        session_->client()->threadReplies(threadRoot_, 1, std::nullopt).root);
  }
  Q_INVOKABLE qint64 cloudFolder() const { return cloudFolder_; }

  // Ben types in the group, as the live connection reports it.
  Q_INVOKABLE bool benTypes() {
    session_->startLive(world_->server.live_url(), tavrin_test::support::kAnnaToken);
    // Ben must not type before Anna's connection is subscribed, or the notice could pass before
    // she listens. False means that the subscription did not show up within ten seconds.
    if (!world_->server.live_log().wait_for_subscribed(1, std::chrono::seconds(10))) return false;
    const auto ben = tavrin_app::binding::FfiClient::withToken(world_->server.base_url(),
                                                               tavrin_test::support::kBenToken);
    // The thread id is read through Ben's own client, so the notice comes from his account and not
    // from Anna's.
    ben.sendTyping(ben.conversation(world_->group).threadId);
    return true;
  }

 signals:
  void opened();

 private:
  void seed() {
    // Fixes the port into the stored names, so the listener must already be running here.
    const std::string hostile = name().toStdString();
    const auto anna = world_->anna.id;
    const auto ben = world_->ben.id;
    // The stored name stays plain; seedMessages() refers to it as filename and puts the hostile
    // text in original_name.
    tavrin_test::store_file(world_->server.state(), "hostile.pdf", "application/pdf", "%PDF-1.4");
    world_->server.state().with([&](tavrin_test::StateData& data) {
      auto* user = data.find_user_by_id(ben);
      user->display_name = hostile;
      user->email = hostile;
      auto& conversations = data.area<tavrin_test::ConversationData>();
      // The group's messages travel in its main channel.
      channel_ = conversations
                     .add({.type = "channel",
                           .name = hostile,
                           .channel_type = "text",
                           .group_id = world_->group,
                           .is_master = true})
                     .id;
      // The channel is its own main channel. Its id exists only after add(), so this cannot be
      // part of the initialiser above.
      conversations.find(channel_)->master_channel_id = channel_;
      auto* group = conversations.find(world_->group);
      group->name = hostile;
      group->channels_enabled = true;
      group->master_channel_id = channel_;
      archived_ = conversations
                      .add({.type = "group",
                            .name = hostile,
                            .members = {{anna, "admin"}, {ben, "member"}},
                            .created_at = tavrin_test::server_time(std::time(nullptr) - 7200)})
                      .id;
      // Archived in Anna's view of the conversation only; Ben's is left as it was.
      conversations.view(archived_, anna).archived = true;
      // Needs channel_, which is set above, because the messages go there.
      seedMessages(data, hostile);
      data.area<tavrin_test::ActivityData>().blocked.insert({anna, ben});
      tavrin_test::add_device(data, anna, "hostile-device", hostile, hostile);
      auto& federation = data.area<tavrin_test::FederationData>();
      federation.settings.host = hostile;
      federation.add_identity({.user_id = anna, .public_key = "ANNA-KEY", .display_name = hostile});
      // Unlike Anna's identity this one has no user_id; the contact below links it to her by its
      // id.
      const auto peer =
          federation.add_identity({.public_key = "PEER-KEY", .display_name = hostile});
      federation.add_invite({.owner_user_id = anna, .token = "a1b2c3d4e5f6a7b8c9d0e1f2"});
      federation.add_contact({.user_id = anna, .peer_identity_id = peer.id});
      auto& cloud = data.area<tavrin_test::CloudData>();
      cloud.accounts[anna] = tavrin_test::CloudAccount{};
      // The folder's id is kept because the file and the subfolder below name it as their parent,
      // so opening it shows one of each.
      cloudFolder_ = cloud.add({.is_folder = true, .owner_id = anna, .name = hostile}).id;
      cloud.add({.owner_id = anna,
                 .parent_id = cloudFolder_,
                 .name = hostile + ".pdf",
                 .mime_type = "application/pdf",
                 .size = 1000});
      cloud.add({.is_folder = true, .owner_id = anna, .parent_id = cloudFolder_, .name = hostile});
    });
  }

  void seedMessages(tavrin_test::StateData& data, const std::string& hostile) {
    auto& messages = data.area<tavrin_test::MessageData>();
    const auto at = [](int secondsAgo) {
      return tavrin_test::server_time(std::time(nullptr) - secondsAgo);
    };
    const auto ben = world_->ben.id;
    // Despite its name this is the main channel's id; the activity at the end uses the id of the
    // group itself.
    const auto group = channel_;
    // This message's id serves four times below: as reply target, thread root, parent of the
    // thread reply and subject of the activity.
    const auto first = messages
                           .add({.conversation_id = group,
                                 .user_id = ben,
                                 .body = "Wer kommt mit? leak",
                                 .created_at = at(3600),
                                 .reactions = {{.emoji = hostile, .users = {ben}}}})
                           .id;
    messages.add({.conversation_id = group,
                  .user_id = ben,
                  .type = "system",
                  .body = hostile,
                  .created_at = at(3000)});
    tavrin_test::StoredMessage file{
        .conversation_id = group, .user_id = ben, .type = "file", .created_at = at(2400)};
    file.attachments.push_back({.filename = "hostile.pdf",
                                .original_name = hostile,
                                .mime_type = "application/pdf",
                                .size = 1000});
    messages.add(std::move(file));
    messages.add({.conversation_id = group,
                  .user_id = world_->anna.id,
                  .body = "Ich komme.",
                  .created_at = at(1800),
                  .reply_to_id = first});
    messages.add({.conversation_id = world_->direct_anna_ben,
                  .user_id = ben,
                  .body = "Hallo Anna",
                  .created_at = at(1200)});
    threadRoot_ = first;
    // A thread's root carries its own id as thread_id, which is known only once the message has
    // been added.
    messages.find(first)->thread_id = first;
    messages.add({.conversation_id = group,
                  .user_id = ben,
                  .body = "Antwort im Thread",
                  .created_at = at(600),
                  .thread_id = first,
                  .shown_in_channel = false});
    // Matches the reaction on the first message: same actor, and the same age of 3600 seconds.
    data.area<tavrin_test::ActivityData>().add_activity({.user_id = world_->anna.id,
                                                         .type = "reaction",
                                                         .actor_id = ben,
                                                         .message_id = first,
                                                         .conversation_id = world_->group,
                                                         .created_at = at(3600)});
  }

  std::int64_t idOf(const QString& which) const {
    if (which == QStringLiteral("direct")) return world_->direct_anna_ben;
    if (which == QStringLiteral("channel")) return channel_;
    if (which == QStringLiteral("archived")) return archived_;
    // "group" ends here, and so does any unknown name; a misspelt one yields the group and no
    // error.
    return world_->group;
  }

  QTcpServer leak_;
  // Never reset, not even by open(), so a test compares two readings or expects a running total.
  int leaked_ = 0;
  // Declared before session_, so that it is also destroyed after it.
  std::unique_ptr<tavrin_test::support::MessagingWorld> world_;
  std::unique_ptr<tavrin_test::support::SignedInSession> session_;
  std::int64_t channel_ = 0;
  std::int64_t archived_ = 0;
  std::int64_t threadRoot_ = 0;
  std::int64_t cloudFolder_ = 0;
};
