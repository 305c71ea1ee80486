// Live events of the open conversation, the typing line and the typing signal.
#include <chrono>
#include <type_traits>
#include <variant>

#include "chat/chat_dates.hpp"
#include "chat/chat_model.hpp"

namespace tavrin_app {

namespace b = binding;
namespace ev = chat_events;

namespace {

using namespace std::chrono_literals;

// The typing line disappears this long after the last typing event.
constexpr auto kTypingShown = 5000ms;
// At most one typing signal per this interval (strictly more must pass).
constexpr auto kTypingSignalGap = 3000ms;
// Live bodies this long (in Unicode scalars) may be cut: the server's copy is read.
constexpr std::size_t kLongBodyScalars = 500;
// A send's request may run for a minute before it fails without an answer; the
// server may still have taken it, and its echo follows within moments.
constexpr auto kSendEchoWindow = std::chrono::minutes(2);

std::size_t scalarCount(const std::string& utf8) {
  std::size_t count = 0;
  for (const char c : utf8)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

// The live event carries less than a message: the rest is empty until the
// server's copy arrives.
b::FfiMessage liveCopy(const b::FfiWsMessage& live) {
  return b::FfiMessage{.id = live.messageId,
                       .conversationId = live.conversationId,
                       .userId = live.userId,
                       .userName = live.userName,
                       .kind = live.kind,
                       .body = live.body,
                       .createdAt = live.createdAt,
                       .isDeleted = false,
                       .reactions = {},
                       .attachments = {},
                       .threadCount = 0,
                       .isPinned = false};
}

}  // namespace

void ChatModel::handle(const ChatEvent& event) {
  const std::int64_t thread = conversation_.threadId;
  std::visit(
      [&](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, ev::Message>) {
          handleIncoming(e.message);
        } else if constexpr (std::is_same_v<E, ev::Typing>) {
          if (e.conversationId == thread && e.userId != currentUserId_) showTyping(e.userName);
        } else if constexpr (std::is_same_v<E, ev::Reaction>) {
          if (e.conversationId == thread) applyReaction(e.messageId, e.userId, e.emoji, e.action);
        } else if constexpr (std::is_same_v<E, ev::Edited>) {
          if (e.conversationId == thread && e.body) applyEdit(e.messageId, *e.body);
        } else if constexpr (std::is_same_v<E, ev::Deleted>) {
          if (e.conversationId == thread) applyDelete(e.messageId);
        } else if constexpr (std::is_same_v<E, ev::ThreadReply>) {
          if (e.conversationId == thread)
            timeline_.change(e.threadId, [](b::FfiMessage& root) { ++root.threadCount; });
        } else if constexpr (std::is_same_v<E, ev::Pinned>) {
          if (e.conversationId == thread)
            timeline_.change(e.messageId, [pinned = e.action == "pin"](b::FfiMessage& m) {
              m.isPinned = pinned;
            });
        } else if constexpr (std::is_same_v<E, ev::Read>) {
          if (e.conversationId == thread && e.userId != currentUserId_) holeLeseStandGebuendelt();
        } else if constexpr (std::is_same_v<E, ev::Delivered>) {
          if (e.conversationId != thread || e.userId == currentUserId_) return;
          if (const auto at = chat_dates::parseServerMillis(e.deliveredAt))
            merkeZustellung(e.userId, *at);
          else
            holeLeseStandGebuendelt();
        }
        // Every other case belongs to other views.
      },
      event);
}

void ChatModel::handleIncoming(const b::FfiWsMessage& message) {
  if (message.conversationId != conversation_.threadId) return;
  setTypingText(std::nullopt);
  auto copy = liveCopy(message);
  const bool own = copy.userId == currentUserId_;
  // The echo of a send of ours takes the place of its pending row, or of its
  // failed row when only the answer was lost.
  std::int64_t answered = 0;
  if (own) {
    answered = timeline_.sendWithBody(copy.body, ChatTimeline::Sending::pending);
    if (answered == 0) {
      const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(
          (clock_->now() - kSendEchoWindow).time_since_epoch());
      answered = timeline_.failedSendSince(copy.body, since.count());
    }
  }
  if (answered != 0) sendArrived(answered);
  upsert(std::move(copy), ChatTimeline::Source::live);
  // The server answers again: the history the chat lacks can come now.
  if (loadFailed())
    reloadAfterFailure();
  else if (message.attachment || message.kind != "text" ||
           scalarCount(message.body) >= kLongBodyScalars)
    refreshLatest();
  if (!own) {
    runBestEffort([client = client_, thread = conversation_.threadId] {
      markDeliveredAndRead(*client, thread);
    });
  }
}

void ChatModel::showTyping(const std::string& name) {
  setTypingText(QString::fromStdString(name) + QStringLiteral(" tippt…"));
  const int run = ++typingClearRun_;
  clock_->after(kTypingShown, this, [this, run] {
    if (run == typingClearRun_) setTypingText(std::nullopt);
  });
}

void ChatModel::noteTyping() {
  if (!ready()) return;
  const auto now = clock_->now();
  if (lastTypingSent_ && now - *lastTypingSent_ <= kTypingSignalGap) return;
  lastTypingSent_ = now;
  runBestEffort(
      [client = client_, thread = conversation_.threadId] { client->sendTyping(thread); });
}

}  // namespace tavrin_app
