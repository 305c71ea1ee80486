#pragma once
// The chat model's test world: the messaging world on the stand-in server,
// signed-in sessions for its users, seeded messages, and waiting for the
// model's tasks without timed sleeps.
#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QtTest>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "chat/chat_model.hpp"
#include "core/message_test_support.hpp"
#include "manual_clock.hpp"
#include "server/message_store.hpp"
#include "signed_in_session.hpp"

namespace tavrin_test::support {

using tavrin_app::ChatModel;
using tavrin_app::binding::FfiConversation;
using tavrin_app::binding::FfiMessage;

// 2024-05-08 12:00:00 UTC
inline constexpr std::time_t kNoon = 1715169600;

inline ManualClock::TimePoint at(std::time_t when) {
  return std::chrono::system_clock::from_time_t(when);
}

struct ChatWorld {
  ChatWorld() { world.seed(); }

  MessagingWorld world;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(at(kNoon));

  StandInServer& server() { return world.server; }

  std::unique_ptr<SignedInSession> signIn(const char* token) {
    return std::make_unique<SignedInSession>(world.server.base_url(), token);
  }

  FfiConversation conversation(SignedInSession& session, std::int64_t id) {
    return session.client()->conversation(id);
  }

  // A chat model of `id` as `session` sees it, watched by the item-model tester.
  std::unique_ptr<ChatModel> open(SignedInSession& session, std::int64_t id,
                                  std::optional<std::int64_t> unreadCount = std::nullopt) {
    auto conv = conversation(session, id);
    if (unreadCount) conv.unreadCount = *unreadCount;
    auto model = std::make_unique<ChatModel>(&session, conv, clock);
    // Owned by the timeline, so it goes with it.
    new QAbstractItemModelTester(model->timeline(),
                                 QAbstractItemModelTester::FailureReportingMode::QtTest,
                                 model->timeline());
    return model;
  }

  // Stores a message as if it had been sent long ago; returns its id.
  std::int64_t add(std::int64_t conversationId, const User& author, const std::string& body,
                   std::time_t created, std::vector<StoredAttachment> attachments = {}) {
    std::int64_t id = 0;
    world.server.state().with([&](StateData& data) {
      StoredMessage message{.conversation_id = conversationId,
                            .user_id = author.id,
                            .body = body,
                            .created_at = server_time(created)};
      message.attachments = std::move(attachments);
      id = data.area<MessageData>().add(std::move(message)).id;
    });
    return id;
  }

  void setReceipt(std::int64_t conversationId, const User& user, std::optional<std::time_t> read,
                  std::optional<std::time_t> delivered) {
    world.server.state().with([&](StateData& data) {
      auto& times = data.area<MessageData>().receipts[{conversationId, user.id}];
      times.last_read_at = read ? std::optional(server_time(*read)) : std::nullopt;
      times.delivered_at = delivered ? std::optional(server_time(*delivered)) : std::nullopt;
    });
  }

  // The next request of `action` fails with a server error, unhandled.
  void refuse(const char* action, int times = 1) {
    world.server.script_action(
        "messenger-external", action,
        {.status = 500, .body = R"({"success":false,"error":"Serverfehler"})", .times = times});
  }

  std::size_t requests(const char* action) {
    return world.server.requests().for_action("messenger-external", action).size();
  }
};

// Connects `session` to the live endpoint and waits until the connection is
// subscribed (`subscribedBefore` connections of other sessions already are).
inline bool goLive(SignedInSession& session, StandInServer& server, const char* token,
                   std::size_t subscribedBefore = 0) {
  session.startLive(server.live_url(), token);
  return server.live_log().wait_for_subscribed(subscribedBefore + 1, std::chrono::seconds(10));
}

// Waits until every core task of the session has published its result (and
// the tasks those results started, too).
inline void settle(tavrin_app::SessionModel& session) {
  for (int round = 0; round < 4; ++round) {
    session.tasks().waitForDone();
    QCoreApplication::processEvents();
  }
}

inline bool loaded(ChatModel& model) {
  model.load();
  return QTest::qWaitFor([&] { return !model.isLoading(); }, 10000);
}

inline std::vector<std::int64_t> shownIds(ChatModel& model) {
  std::vector<std::int64_t> ids;
  for (const auto& entry : model.timeline()->messages()) ids.push_back(entry.message.id);
  return ids;
}

inline const FfiMessage* shown(ChatModel& model, std::int64_t id) {
  return model.timeline()->find(id);
}

// Every role of the row showing `id`.
inline QVariantMap rowOf(ChatModel& model, std::int64_t id) {
  return model.timeline()->get(model.timeline()->indexOfId(id));
}

}  // namespace tavrin_test::support
