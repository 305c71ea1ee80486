// The conversation list over the real core and the stand-in server: the first
// load, live events through a real live connection, fetches of unlisted
// conversations, reloads, and the list's own ordering rules. Every model runs
// under QAbstractItemModelTester.
#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>

#include "conversations/conversation_list_model.hpp"
#include "core/message_test_support.hpp"
#include "registered_test.hpp"
#include "server/activity_store.hpp"
#include "server/conversation_store.hpp"
#include "server/message_store.hpp"
#include "signed_in_session.hpp"

namespace conversation_list_test {

using tavrin_app::ChatEvent;
using tavrin_app::ConversationListModel;
using tavrin_app::binding::FfiClient;
using tavrin_app::binding::FfiConversation;
using tavrin_app::binding::FfiWsMessage;
using tavrin_test::ConversationData;
using tavrin_test::MessageData;
using tavrin_test::StateData;
using tavrin_test::support::MessagingWorld;
using tavrin_test::support::SignedInSession;
namespace ev = tavrin_app::chat_events;
using namespace std::chrono_literals;

namespace {

constexpr const char* kModule = "messenger-external";

// Anna's world: a group with the newest message, the direct chat with Ben (one
// unread), and a direct chat with Clara whose last message is a photo's name.
struct World : MessagingWorld {
  std::int64_t directAnnaClara = 0;

  World() {
    seed();
    server.state().with([&](StateData& data) {
      directAnnaClara = data.area<ConversationData>()
                            .add({.type = "direct",
                                  .members = {{anna.id, "member"}, {clara.id, "member"}},
                                  .created_at = "2024-05-01 09:10:00"})
                            .id;
      auto& messages = data.area<MessageData>();
      messages.add({.conversation_id = direct_anna_ben,
                    .user_id = ben.id,
                    .body = "Hallo Anna",
                    .created_at = "2024-05-02 10:00:00"});
      messages.add({.conversation_id = group,
                    .user_id = clara.id,
                    .body = "Wer kommt mit?",
                    .created_at = "2024-05-03 08:00:00"});
      messages.add({.conversation_id = directAnnaClara,
                    .user_id = anna.id,
                    .type = "file",
                    .body = "urlaub.JPG",
                    .created_at = "2024-05-01 12:00:00"});
      auto& activity = data.area<tavrin_test::ActivityData>();
      activity.online_user_ids = {ben.id};
      for (int i = 0; i < 2; ++i)
        activity.add_activity({.user_id = anna.id,
                               .type = "mention",
                               .actor_id = ben.id,
                               .conversation_id = group,
                               .created_at = "2024-05-03 08:00:00"});
    });
  }

  std::shared_ptr<const FfiClient> clientOf(const char* token) {
    return std::make_shared<const FfiClient>(FfiClient::withToken(server.base_url(), token));
  }
  std::size_t requestsFor(const char* action) {
    return server.requests().for_action(kModule, action).size();
  }
  // A conversation the list has not seen yet (no live event announces it).
  std::int64_t addQuietly(tavrin_test::StoredConversation conversation) {
    return server.state().with([&](StateData& data) {
      return data.area<ConversationData>().add(std::move(conversation)).id;
    });
  }
};

std::vector<std::int64_t> idsOf(const ConversationListModel& model) {
  std::vector<std::int64_t> ids;
  for (const auto& row : model.conversations()) ids.push_back(row.id);
  return ids;
}

const FfiConversation& rowWithId(const ConversationListModel& model, std::int64_t id) {
  return model.conversations().at(static_cast<std::size_t>(model.rowOf(id)));
}

FfiWsMessage liveMessage(std::int64_t thread, std::int64_t user, std::string body, std::string at,
                         std::string kind = "text") {
  return {thread,          900,           user,        "Jemand", std::move(body),
          std::move(kind), std::move(at), std::nullopt};
}

FfiConversation record(std::int64_t id, std::optional<std::string> at, bool pinned = false) {
  FfiConversation row{};
  row.id = id;
  row.threadId = id;
  row.kind = "group";
  row.title = "Gruppe " + std::to_string(id);
  row.lastMessageAt = std::move(at);
  row.pinned = pinned;
  return row;
}

class ConversationListTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(config_.isValid());
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
  }

  void init() {
    world_ = std::make_unique<World>();
    session_ = std::make_unique<SignedInSession>(world_->server.base_url(),
                                                 tavrin_test::support::kAnnaToken);
    model_ = std::make_unique<ConversationListModel>();
    tester_ = std::make_unique<QAbstractItemModelTester>(
        model_.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    model_->setSession(session_.get());
    model_->setClock([this] { return nowMs_; });
  }

  void cleanup() {
    tester_.reset();
    model_.reset();
    session_.reset();
    world_.reset();
  }

  void theFirstLoadOrdersRowsWithPreviewsPresenceAndActivity() {
    auto& w = *world_;
    QSignalSpy loading(model_.get(), &ConversationListModel::isLoadingChanged);
    model_->load();
    QVERIFY(model_->isLoading());
    QTRY_VERIFY(!model_->isLoading());
    QCOMPARE(loading.count(), 2);
    QVERIFY(!model_->hasErrorMessage());
    QCOMPARE(idsOf(*model_),
             (std::vector<std::int64_t>{w.group, w.direct_anna_ben, w.directAnnaClara}));
    QCOMPARE(rowWithId(*model_, w.direct_anna_ben).unreadCount, 1);
    QCOMPARE(rowWithId(*model_, w.group).unreadCount, 1);
    QCOMPARE(rowWithId(*model_, w.directAnnaClara).unreadCount, 0);
    // The server names the photo by its file; the list shows what it is.
    QCOMPARE(*rowWithId(*model_, w.directAnnaClara).lastMessage, std::string("📷 Bild"));
    QCOMPARE(*rowWithId(*model_, w.group).lastMessage, std::string("Wer kommt mit?"));
    QCOMPARE(model_->existingDirectPartnerIds(), (std::set<std::int64_t>{w.ben.id, w.clara.id}));
    QCOMPARE(model_->unreadTotal(), 2);

    model_->loadOnline();
    model_->refreshActivityUnread();
    QTRY_COMPARE(model_->onlineUserIds(), (std::set<std::int64_t>{w.ben.id}));
    QTRY_COMPARE(model_->activityUnread(), 2);
    const auto online = [&](std::int64_t id) {
      return model_->data(model_->index(model_->rowOf(id)), ConversationListModel::IsOnlineRole)
          .toBool();
    };
    QVERIFY(online(w.direct_anna_ben));
    QVERIFY(!online(w.directAnnaClara));
    QVERIFY(!online(w.group));
  }

  void aFailedLoadKeepsTheRowsAndShowsTheErrorText() {
    model_->load();
    QTRY_COMPARE(model_->count(), 3);
    world_->server.script_action(kModule, "conversations", {.status = 500, .times = 1});
    model_->load();
    QTRY_VERIFY(!model_->isLoading());
    QVERIFY(model_->hasErrorMessage());
    QVERIFY(!model_->errorMessage().isEmpty());
    QCOMPARE(model_->count(), 3);
    // The next load that succeeds clears the text.
    model_->load();
    QVERIFY(!model_->hasErrorMessage());
    QTRY_VERIFY(!model_->isLoading());
    QVERIFY(!model_->hasErrorMessage());
  }

  // Pins, mutes and archives are the user's own view: they show after a load,
  // and archiving takes the row away at once.
  void pinMuteAndArchiveAreReflected() {
    auto& w = *world_;
    const auto anna = w.clientOf(tavrin_test::support::kAnnaToken);
    anna->conversationPin(w.directAnnaClara, true);
    anna->conversationMute(w.group, true);
    model_->load();
    QTRY_COMPARE(model_->count(), 3);
    QCOMPARE(idsOf(*model_),
             (std::vector<std::int64_t>{w.directAnnaClara, w.group, w.direct_anna_ben}));
    QVERIFY(rowWithId(*model_, w.directAnnaClara).pinned);
    QVERIFY(rowWithId(*model_, w.group).muted);
    QCOMPARE(model_->mutedThreadIds(), (std::set<std::int64_t>{w.group}));

    model_->archive(w.direct_anna_ben);
    QCOMPARE(model_->rowOf(w.direct_anna_ben), -1);
    QTRY_COMPARE(w.requestsFor("conversation_archive"), std::size_t{1});
    // A live message does not bring it back before the next full load ...
    model_->start();
    model_->handle(
        ev::Message{liveMessage(w.direct_anna_ben, w.ben.id, "Noch da?", "2024-05-04 09:00:00")});
    QTest::qWait(50);
    QCOMPARE(w.requestsFor("conversation"), std::size_t{0});
    QCOMPARE(model_->rowOf(w.direct_anna_ben), -1);
    // ... and the server no longer lists it.
    model_->load();
    QTRY_VERIFY(!model_->isLoading());
    QCOMPARE(model_->rowOf(w.direct_anna_ben), -1);
    QCOMPARE(model_->count(), 2);
  }

  // Live messages through a real live connection: the row moves to its place,
  // the unread count grows only for others' messages in conversations that
  // are not open.
  void liveMessagesReorderAndCountUnread() {
    auto& w = *world_;
    startLive();
    const auto ben = w.clientOf(tavrin_test::support::kBenToken);
    ben->sendMessage(w.direct_anna_ben, "Bist du da?", std::nullopt);
    QTRY_COMPARE(rowWithId(*model_, w.direct_anna_ben).unreadCount, 2);
    QCOMPARE(model_->rowOf(w.direct_anna_ben), 0);
    QCOMPARE(*rowWithId(*model_, w.direct_anna_ben).lastMessage, std::string("Bist du da?"));

    // Anna's own message from another device moves the group up, nothing more.
    w.clientOf(tavrin_test::support::kAnnaToken)->sendMessage(w.group, "Ich!", std::nullopt);
    QTRY_COMPARE(model_->rowOf(w.group), 0);
    QCOMPARE(rowWithId(*model_, w.group).unreadCount, 1);

    // The open conversation does not count.
    model_->markOpened(w.direct_anna_ben);
    QCOMPARE(rowWithId(*model_, w.direct_anna_ben).unreadCount, 0);
    ben->sendMessage(w.direct_anna_ben, "Gut.", std::nullopt);
    QTRY_COMPARE(rowWithId(*model_, w.direct_anna_ben).lastMessage.value_or(""),
                 std::string("Gut."));
    QCOMPARE(rowWithId(*model_, w.direct_anna_ben).unreadCount, 0);
    model_->clearActiveConversation();

    world_->server.emit_event("messenger-user-online", {{"user_id", w.clara.id}});
    QTRY_VERIFY(model_->isUserOnline(w.clara.id));
    world_->server.emit_event("messenger-user-offline", {{"user_id", w.ben.id}});
    QTRY_VERIFY(!model_->isUserOnline(w.ben.id));
  }

  // The preview follows an edit and a deletion of the last message, made by
  // the partner or by the user herself (on any device).
  void thePreviewFollowsEditsAndDeletionsOfTheLastMessage() {
    auto& w = *world_;
    startLive();
    const auto previewOf = [&] {
      return rowWithId(*model_, w.direct_anna_ben).lastMessage.value_or("");
    };
    for (const char* token : {tavrin_test::support::kBenToken, tavrin_test::support::kAnnaToken}) {
      const auto author = w.clientOf(token);
      author->sendMessage(w.direct_anna_ben, "Erste", std::nullopt);
      const auto last = author->sendMessage(w.direct_anna_ben, "Zweite", std::nullopt);
      QTRY_COMPARE(previewOf(), std::string("Zweite"));
      author->editMessage(last.id, "Zweite, berichtigt");
      QTRY_COMPARE(previewOf(), std::string("Zweite, berichtigt"));
      author->deleteMessage(last.id);
      QTRY_COMPARE(previewOf(), std::string("Erste"));
    }
  }

  // An edit and then a deletion of the last message reload the list twice;
  // the first reload's answer (with the edited text) comes last and is
  // dropped: the preview stays at what the newest answer said.
  void aLateAnswerOfAnOlderReloadChangesNothing() {
    auto& w = *world_;
    model_->setTaskPool(&loads_);
    startLive();
    const auto previewOf = [&] {
      return rowWithId(*model_, w.direct_anna_ben).lastMessage.value_or("");
    };
    const auto ben = w.clientOf(tavrin_test::support::kBenToken);
    ben->sendMessage(w.direct_anna_ben, "Erste", std::nullopt);
    const auto last = ben->sendMessage(w.direct_anna_ben, "Zweite", std::nullopt);
    QTRY_COMPARE(previewOf(), std::string("Zweite"));

    const auto asked = w.requestsFor("conversations");
    w.server.script_action(kModule, "conversations", {.delay = 1500ms, .times = 1});
    ben->editMessage(last.id, "Zweite, berichtigt");
    QTRY_COMPARE(w.requestsFor("conversations"), asked + 1);
    ben->deleteMessage(last.id);
    QTRY_COMPARE(previewOf(), std::string("Erste"));

    QVERIFY(loads_.waitForDone(10'000));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(w.requestsFor("conversations"), asked + 2);
    QCOMPARE(previewOf(), std::string("Erste"));
    QVERIFY(!model_->isLoading());
  }

  // Reading on another device sends a read event that the list leaves alone;
  // the next load brings the server's count.
  void readElsewhereClearsWithTheNextLoad() {
    auto& w = *world_;
    startLive();
    QSignalSpy events(session_.get(), &SessionModel::chatEvents);
    w.clientOf(tavrin_test::support::kAnnaToken)->markRead(w.direct_anna_ben);
    QTRY_VERIFY(std::any_of(events.begin(), events.end(), [](const QList<QVariant>& args) {
      return std::holds_alternative<ev::Read>(args.at(0).value<ChatEvent>());
    }));
    QCOMPARE(rowWithId(*model_, w.direct_anna_ben).unreadCount, 1);
    model_->load();
    QTRY_COMPARE(rowWithId(*model_, w.direct_anna_ben).unreadCount, 0);
  }

  // A message for a conversation the list does not show fetches it once; a
  // failed fetch is retried only after its lock ran out.
  void unlistedConversationsAreFetchedOnce() {
    auto& w = *world_;
    startLive();
    const auto fresh = w.addQuietly({.type = "direct",
                                     .members = {{w.anna.id, "member"}, {w.clara.id, "member"}},
                                     .created_at = "2024-05-05 09:00:00"});
    const auto clara = w.clientOf(tavrin_test::support::kClaraToken);
    w.server.script_action(kModule, "conversation", {.delay = 100ms, .times = 1});
    clara->sendMessage(fresh, "Neuer Chat", std::nullopt);
    clara->sendMessage(fresh, "Noch eine", std::nullopt);
    QTRY_COMPARE(model_->rowOf(fresh), 0);
    // The server's count, which already holds the message that caused the
    // fetch: it is not counted twice.
    QTRY_COMPARE(rowWithId(*model_, fresh).lastMessage.value_or(""), std::string("Neuer Chat"));
    QCOMPARE(rowWithId(*model_, fresh).unreadCount, 2);
    QCOMPARE(w.requestsFor("conversation"), std::size_t{1});

    // A failed fetch locks for 60 seconds from its start.
    const auto other = w.addQuietly({.type = "group",
                                     .name = "Stille Gruppe",
                                     .members = {{w.anna.id, "member"}, {w.ben.id, "admin"}},
                                     .created_at = "2024-05-05 09:00:00"});
    w.server.script_action(kModule, "conversation", {.status = 500, .times = 1});
    const auto message = liveMessage(other, w.ben.id, "Hallo", "2024-05-06 10:00:00");
    model_->handle(ev::Message{message});
    QTRY_COMPARE(w.requestsFor("conversation"), std::size_t{2});
    QTest::qWait(50);
    nowMs_ += 59'000;
    model_->handle(ev::Message{message});
    QTest::qWait(50);
    QCOMPARE(w.requestsFor("conversation"), std::size_t{2});
    nowMs_ += 2'000;
    model_->handle(ev::Message{message});
    QTRY_VERIFY(model_->rowOf(other) >= 0);
    QCOMPARE(w.requestsFor("conversation"), std::size_t{3});
    // The event's message is not in the server's store: nothing counted it.
    QCOMPARE(rowWithId(*model_, other).unreadCount, 0);
  }

  // A group with channels lists under its own id while its messages travel
  // under the master channel's; the channel itself is never listed.
  void channelsAndMovedThreadsFetchWithoutEnd() {
    auto& w = *world_;
    startLive();
    std::int64_t group = 0;
    std::int64_t master = 0;
    w.server.state().with([&](StateData& data) {
      auto& store = data.area<ConversationData>();
      auto& added = store.add({.type = "group",
                               .name = "Kanalgruppe",
                               .channels_enabled = true,
                               .members = {{w.anna.id, "member"}, {w.ben.id, "admin"}},
                               .created_at = "2024-05-05 09:00:00"});
      group = added.id;
      master = store
                   .add({.type = "channel",
                         .name = "Allgemein",
                         .group_id = group,
                         .is_master = true,
                         .created_at = "2024-05-05 09:00:00"})
                   .id;
      store.find(group)->master_channel_id = master;
    });
    // The channel: fetched once, then locked until the next full load.
    const auto inChannel = liveMessage(master, w.ben.id, "Kanal", "2024-05-06 10:00:00");
    model_->handle(ev::Message{inChannel});
    QTRY_COMPARE(w.requestsFor("conversation"), std::size_t{1});
    QTest::qWait(50);
    nowMs_ += 120'000;
    model_->handle(ev::Message{inChannel});
    QTest::qWait(50);
    QCOMPARE(w.requestsFor("conversation"), std::size_t{1});
    QCOMPARE(model_->rowOf(master), -1);

    // The group by its own id: listed once, no second fetch for the same key.
    const auto byGroupId = liveMessage(group, w.ben.id, "Gruppe", "2024-05-06 10:01:00");
    model_->handle(ev::Message{byGroupId});
    QTRY_VERIFY(model_->rowOf(group) >= 0);
    QTest::qWait(50);
    QCOMPARE(w.requestsFor("conversation"), std::size_t{2});
    QCOMPARE(rowWithId(*model_, group).threadId, master);
    // Now the channel's messages find the group's row.
    model_->handle(ev::Message{liveMessage(master, w.ben.id, "Jetzt", "2024-05-06 10:02:00")});
    QCOMPARE(*rowWithId(*model_, group).lastMessage, std::string("Jetzt"));
    QCOMPARE(rowWithId(*model_, group).unreadCount, 1);

    // A full load ends every lock.
    model_->load();
    QTRY_VERIFY(!model_->isLoading());
    model_->handle(ev::Message{liveMessage(999, w.ben.id, "?", "2024-05-06 10:03:00")});
    QTRY_COMPARE(w.requestsFor("conversation"), std::size_t{3});
  }

  void systemMessagesReloadOnlyForUnlistedConversations() {
    auto& w = *world_;
    startLive();
    const auto loads = w.requestsFor("conversations");
    const auto before = rowWithId(*model_, w.group);
    model_->handle(ev::Message{liveMessage(w.group, w.ben.id, "Ben hat die Gruppe umbenannt",
                                           "2024-06-01 10:00:00", "system")});
    QTest::qWait(50);
    QCOMPARE(rowWithId(*model_, w.group), before);
    QCOMPARE(w.requestsFor("conversations"), loads);
    const auto added = w.addQuietly({.type = "group",
                                     .name = "Neu",
                                     .members = {{w.anna.id, "member"}, {w.ben.id, "admin"}},
                                     .created_at = "2024-06-01 10:00:00"});
    model_->handle(ev::Message{
        liveMessage(added, w.ben.id, "Ben hat dich hinzugefügt", "2024-06-01 10:00:00", "system")});
    QTRY_VERIFY(model_->rowOf(added) >= 0);
    QCOMPARE(w.requestsFor("conversations"), loads + 1);
    QCOMPARE(w.requestsFor("conversation"), std::size_t{0});
  }

  // Membership changes reload the list; a revoked access that names the
  // signed-in user asks for the session to end, once.
  void structuralEventsReloadAndRevokedAccessIsSignalled() {
    auto& w = *world_;
    startLive();
    QSignalSpy revoked(model_.get(), &ConversationListModel::accessRevoked);
    const auto loads = w.requestsFor("conversations");
    // Anna removes Clara from the group: the server revokes Clara's access.
    w.clientOf(tavrin_test::support::kAnnaToken)->removeParticipant(w.group, w.clara.id);
    QTRY_COMPARE(w.requestsFor("conversations"), loads + 1);
    QTRY_VERIFY(!model_->isLoading());
    QCOMPARE(revoked.count(), 0);

    w.server.emit_event("messenger-access-revoked",
                        {{"user_ids", {w.anna.id, w.anna.id}}, {"reason", "gesperrt"}});
    QTRY_COMPARE(revoked.count(), 1);
    QTest::qWait(50);
    QCOMPARE(revoked.count(), 1);
  }

  // Removed from the open group: the window hears it with the title the row
  // had when the event came, before the reload drops the row.
  void removalFromTheOpenGroupIsSignalledWithItsTitle() {
    auto& w = *world_;
    startLive();
    QSignalSpy removed(model_.get(), &ConversationListModel::removedFromOpenConversation);
    model_->markOpened(w.group);
    const auto remove = [&](std::int64_t id, const char* reason) {
      w.server.emit_event("messenger-conversation-delete",
                          {{"conversation_id", id}, {"deleted_by", w.ben.id}, {"reason", reason}});
    };
    remove(w.direct_anna_ben, "removed");  // not the open one
    remove(w.group, "deleted");            // another reason
    const auto loads = w.requestsFor("conversations");
    remove(w.group, "removed");
    QTRY_COMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(0).toLongLong(), w.group);
    QCOMPARE(removed.at(0).at(1).toString(), QStringLiteral("Wanderfreunde"));
    QTRY_VERIFY(w.requestsFor("conversations") > loads);
  }

  // The reload that drops the open group can come before the removal event,
  // and the window lets go of a row that left the list: the event still
  // names the group that was open.
  void removalAfterTheReloadDroppedTheOpenGroupIsSignalled() {
    auto& w = *world_;
    startLive();
    QSignalSpy removed(model_.get(), &ConversationListModel::removedFromOpenConversation);
    model_->markOpened(w.group);
    w.server.state().with([&](StateData& data) {
      auto& members = data.area<ConversationData>().find(w.group)->members;
      std::erase_if(members, [&](const auto& member) { return member.user_id == w.anna.id; });
    });
    model_->load();
    QTRY_COMPARE(model_->rowOf(w.group), -1);
    model_->clearActiveConversation();
    w.server.emit_event(
        "messenger-conversation-delete",
        {{"conversation_id", w.group}, {"deleted_by", w.ben.id}, {"reason", "removed"}});
    QTRY_COMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(0).toLongLong(), w.group);
    QCOMPARE(removed.at(0).at(1).toString(), QStringLiteral("Wanderfreunde"));
  }

  // A live video keeps its richer preview across reloads while the server
  // still names that message; a newer message ends it.
  void livePreviewsSurviveReloadsOfTheSameMessage() {
    auto& w = *world_;
    startLive();
    const auto ben = w.clientOf(tavrin_test::support::kBenToken);
    ben->uploadFile(w.direct_anna_ben, {0, 0, 0, 24, 'f', 't', 'y', 'p'}, "clip.mp4", "video/mp4",
                    std::nullopt, std::nullopt);
    QTRY_COMPARE(rowWithId(*model_, w.direct_anna_ben).lastMessage.value_or(""),
                 std::string("🎬 Video"));
    model_->load();
    QTRY_VERIFY(!model_->isLoading());
    QCOMPARE(*rowWithId(*model_, w.direct_anna_ben).lastMessage, std::string("🎬 Video"));

    w.server.state().with([&](StateData& data) {
      data.area<MessageData>().add({.conversation_id = w.direct_anna_ben,
                                    .user_id = w.ben.id,
                                    .type = "file",
                                    .body = "plan.v2.pdf",
                                    .created_at = "2099-01-01 10:00:00"});
    });
    model_->load();
    QTRY_COMPARE(*rowWithId(*model_, w.direct_anna_ben).lastMessage, std::string("📎 plan.v2.pdf"));
  }

  // The server lists a message that is only an attachment by its stored name;
  // the list names it as the chat does, in a loaded row as in a channel
  // opened by its id.
  void attachmentsAreNamedAsTheChatNamesThem() {
    auto& w = *world_;
    std::int64_t channel = 0;
    w.server.state().with([&](StateData& data) {
      auto& store = data.area<ConversationData>();
      const auto group = store
                             .add({.type = "group",
                                   .name = "Wandern",
                                   .channels_enabled = true,
                                   .members = {{w.anna.id, "member"}, {w.ben.id, "admin"}},
                                   .created_at = "2024-05-05 09:00:00"})
                             .id;
      channel = store
                    .add({.type = "channel",
                          .name = "Touren",
                          .group_id = group,
                          .created_at = "2024-05-05 09:00:00"})
                    .id;
      auto& messages = data.area<MessageData>();
      messages.add({.conversation_id = channel,
                    .user_id = w.ben.id,
                    .type = "file",
                    .created_at = "2024-05-06 10:00:00",
                    .attachments = {{.filename = "4411aa02.gpx",
                                     .original_name = "Panoramaroute.gpx",
                                     .mime_type = "application/gpx+xml",
                                     .size = 2048}}});
      messages.add({.conversation_id = w.direct_anna_ben,
                    .user_id = w.ben.id,
                    .type = "file",
                    .created_at = "2024-05-07 10:00:00",
                    .attachments = {{.filename = "9e0f11aa.mp4",
                                     .original_name = "Wasserfall.mp4",
                                     .mime_type = "video/mp4",
                                     .size = 4096}}});
    });
    const auto previewOf = [&](std::int64_t id) {
      return rowWithId(*model_, id).lastMessage.value_or("");
    };
    model_->load();
    QTRY_VERIFY(!model_->isLoading());
    QTRY_COMPARE(previewOf(w.direct_anna_ben), std::string("🎬 Video"));
    model_->ensureConversation(channel);
    QTRY_VERIFY(model_->rowOf(channel) >= 0);
    QTRY_COMPARE(previewOf(channel), std::string("📎 Panoramaroute.gpx"));

    // A reload of the same messages shows the names at once.
    model_->load();
    QTRY_VERIFY(!model_->isLoading());
    QCOMPARE(previewOf(w.direct_anna_ben), std::string("🎬 Video"));
  }

  // Many rows listed by a stored file name: only the newest few dozen ask
  // for their message, on a lane of their own. Work put on the session's
  // pool right after the load runs before the lookups are through, and
  // quitting drops the lookups still waiting. A failed lookup is not asked
  // again by the next reload, only after a pause.
  // `count` groups whose newest message is a file, listed by its stored name.
  void seedFileRows(int count) {
    auto& w = *world_;
    w.server.state().with([&](StateData& data) {
      auto& store = data.area<ConversationData>();
      auto& messages = data.area<MessageData>();
      for (int i = 0; i < count; ++i) {
        const auto id = store
                            .add({.type = "group",
                                  .name = "Ablage " + std::to_string(i),
                                  .members = {{w.anna.id, "member"}},
                                  .created_at = "2024-04-01 09:00:00"})
                            .id;
        char at[32];
        std::snprintf(at, sizeof at, "2024-04-10 %02d:%02d:00", i / 60, i % 60);
        messages.add({.conversation_id = id,
                      .user_id = w.anna.id,
                      .type = "file",
                      .body = "scan" + std::to_string(i) + ".pdf",
                      .created_at = at});
      }
    });
  }

  void fileNameLookupsNeverHoldUpTheSession() {
    auto& w = *world_;
    seedFileRows(500);
    w.server.script_action(kModule, "messages", {.status = 500, .delay = 300ms});
    model_->load();
    QTRY_VERIFY(!model_->isLoading());
    std::atomic<std::size_t> seenWhenRun{0};
    std::atomic<bool> ran{false};
    session_->tasks().start([&] {
      seenWhenRun = w.requestsFor("messages");
      ran = true;
    });
    QTRY_VERIFY(ran);
    QVERIFY2(seenWhenRun < 20, std::to_string(seenWhenRun).c_str());

    // Only the newest rows ask, and a failure is remembered.
    QTRY_VERIFY_WITH_TIMEOUT(w.requestsFor("messages") >= 30, 30000);
    QTest::qWait(1000);
    const std::size_t asked = w.requestsFor("messages");
    QVERIFY(asked <= 40);
    model_->load();
    QTRY_VERIFY(!model_->isLoading());
    QTest::qWait(700);
    QCOMPARE(w.requestsFor("messages"), asked);
    nowMs_ += 5 * 60 * 1000 + 1;
    model_->load();
    QTRY_COMPARE_WITH_TIMEOUT(w.requestsFor("messages"), 2 * asked, 30000);

    // Quitting right after a load waits for the few lookups running only.
    QTest::qWait(700);
    w.server.requests().clear();
    auto fresh = std::make_unique<ConversationListModel>();
    fresh->setSession(session_.get());
    fresh->load();
    QTRY_VERIFY(!fresh->isLoading());
    fresh.reset();
    tester_.reset();
    model_.reset();
    session_.reset();
    const std::size_t started = w.requestsFor("messages");
    QVERIFY2(started <= std::size_t{2 * tavrin_app::AttachmentPreviewLookups::kLanes},
             std::to_string(started).c_str());
    QTest::qWait(700);
    QCOMPARE(w.requestsFor("messages"), started);
  }

  // Lookups the server never answers hold up no quitting: the list and the
  // session go at once, their calls stopped (not after the server's ten
  // minutes).
  void lookupsThatNeverAnswerHoldUpNoQuitting() {
    auto& w = *world_;
    seedFileRows(10);
    w.server.script_action(kModule, "messages", {.delay = std::chrono::minutes(10)});
    model_->load();
    QTRY_VERIFY(!model_->isLoading());
    QTRY_VERIFY(w.requestsFor("messages") >=
                std::size_t{tavrin_app::AttachmentPreviewLookups::kLanes});
    QElapsedTimer quitting;
    quitting.start();
    tester_.reset();
    model_.reset();
    session_->anrufeBeenden();
    session_.reset();
    QVERIFY2(quitting.elapsed() < 5000, qPrintable(QString::number(quitting.elapsed())));
  }

  // After a restart nothing is remembered: an upload that is the newest
  // message is listed by the name the server gives it.
  void anUploadIsLabelledAfterAFreshStart() {
    auto& w = *world_;
    const auto ben = w.clientOf(tavrin_test::support::kBenToken);
    ben->uploadFile(w.direct_anna_ben, {0, 0, 0, 24, 'f', 't', 'y', 'p'}, "Gipfel.jpg",
                    "image/jpeg", std::nullopt, std::nullopt);
    model_->load();
    QTRY_VERIFY(!model_->isLoading());
    QCOMPARE(rowWithId(*model_, w.direct_anna_ben).lastMessage.value_or(""), std::string("📷 Bild"));
  }

  // The ordering rules on rows put in by hand: pinned first, newer first,
  // equal or unreadable times by higher id.
  void rowsFollowTheOrderingRules() {
    model_->prepend(record(1, "2024-05-01 10:00:00"));
    model_->prepend(record(2, "2024-05-01 10:00:00"));
    model_->prepend(record(3, std::nullopt, /*pinned=*/true));
    model_->prepend(record(4, "nicht lesbar"));
    model_->prepend(record(5, std::nullopt));
    model_->prepend(record(6, "2024-05-02T08:00:00.250+02:00"));
    QCOMPARE(idsOf(*model_), (std::vector<std::int64_t>{3, 6, 2, 1, 5, 4}));
    // Putting a listed id again replaces its row.
    auto moved = record(1, "2024-06-01 10:00:00");
    moved.title = "Neu";
    model_->prepend(moved);
    QCOMPARE(idsOf(*model_), (std::vector<std::int64_t>{3, 1, 6, 2, 5, 4}));
    QCOMPARE(rowWithId(*model_, 1).title, std::string("Neu"));

    QCOMPARE(model_->zeile(3), 3);
    auto channelled = record(7, std::nullopt);
    channelled.threadId = 70;
    model_->prepend(channelled);
    QCOMPARE(model_->zeile(70), 7);
    QCOMPARE(model_->zeile(12345), 12345);

    // Opening a row without unread messages changes nothing visible.
    QSignalSpy changed(model_.get(), &ConversationListModel::dataChanged);
    model_->markOpened(2);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(model_->activeConversationId(), std::optional<std::int64_t>(2));

    // A live message with an unreadable time moves its row to the rows
    // without time; the texts are still taken.
    model_->handle(ev::Message{liveMessage(6, 42, "Hallo", "gestern")});
    QCOMPARE(idsOf(*model_), (std::vector<std::int64_t>{3, 1, 2, 7, 6, 5, 4}));
    QCOMPARE(*rowWithId(*model_, 6).lastMessageAt, std::string("gestern"));
    QCOMPARE(rowWithId(*model_, 6).unreadCount, 1);

    model_->remove(1);
    QCOMPARE(model_->rowOf(1), -1);
  }

 private:
  // Loaded and live, like the main window leaves the list.
  void startLive() {
    model_->load();
    QTRY_COMPARE(model_->count(), 3);
    model_->start();
    QVERIFY(model_->started());
    session_->startLive(world_->server.live_url(), tavrin_test::support::kAnnaToken);
    QVERIFY(world_->server.live_log().wait_for_subscribed(1, 10s));
  }

  using SessionModel = tavrin_app::SessionModel;

  QTemporaryDir config_;
  // Outlives every model: a test may hand it to one.
  QThreadPool loads_;
  std::unique_ptr<World> world_;
  std::unique_ptr<SignedInSession> session_;
  std::unique_ptr<ConversationListModel> model_;
  std::unique_ptr<QAbstractItemModelTester> tester_;
  std::int64_t nowMs_ = 1'700'000'000'000;
};

}  // namespace

TAVRIN_TEST_GUILESS_MAIN(ConversationListTest)

}  // namespace conversation_list_test

#include "conversation_list_test.moc"
