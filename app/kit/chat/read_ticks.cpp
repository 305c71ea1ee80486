/*
 * Turns read and delivery times per user into the two message ids the ticks need. applyFetch and
 * noteDelivery fill two time tables and the set of other participants; compute takes the minimum
 * over that set from each table and looks for the newest own message not later than it. A caller
 * copies the live counters before it starts a fetch and hands that copy to applyFetch, which can
 * then tell whose delivery time changed meanwhile.
 */
#include "chat/read_ticks.hpp"

#include <algorithm>

#include "chat/chat_dates.hpp"

namespace tavrin_app {

namespace {

int counterOf(const ReadTicks::Counters& counters, std::int64_t userId) {
  const auto found = counters.find(userId);
  return found == counters.end() ? 0 : found->second;
}

// A missing or unreadable time removes the user's entry instead of keeping the old one, so
// gemeinsamerStand then finds a gap and reports no common time.
void storeOrForget(std::map<std::int64_t, std::int64_t>& table, std::int64_t userId,
                   const std::optional<std::string>& text) {
  const auto time = text ? chat_dates::parseServerMillis(*text) : std::nullopt;
  if (time)
    table[userId] = *time;
  else
    table.erase(userId);
}

// The newest own message created at or before `time`; 0 when there is none.
std::int64_t letzteEigeneBis(const std::deque<ChatTimeline::Entry>& messages,
                             std::int64_t currentUserId, std::int64_t time) {
  // Walks from the back, so the result is the newest only if the deque runs from oldest to newest.
  // Entries without a creation time are skipped.
  for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
    if (it->message.userId != currentUserId) continue;
    const auto created = it->created();
    if (created && *created <= time) return it->message.id;
  }
  return 0;
}

}  // namespace

void ReadTicks::applyFetch(const std::vector<binding::FfiReadStatus>& others,
                           const Counters& snapshot) {
  // Times of users who drop out stay in the tables, but gemeinsamerStand looks up members of this
  // set only.
  andereTeilnehmer_.clear();
  for (const auto& record : others) andereTeilnehmer_.insert(record.userId);
  teilnehmerBekannt_ = true;
  for (const auto& record : others) {
    storeOrForget(leseStand_, record.userId, record.lastReadAt);
    // A live update for this user since the fetch started is newer than the
    // fetch's answer.
    if (counterOf(liveNachtrag_, record.userId) == counterOf(snapshot, record.userId))
      storeOrForget(zustellStand_, record.userId, record.deliveredAt);
  }
}

void ReadTicks::noteDelivery(std::int64_t userId, std::int64_t at,
                             const binding::FfiConversation& conversation) {
  if (teilnehmerBekannt_) {
    andereTeilnehmer_.insert(userId);
  } else if (conversation.kind == "direct") {
    // Without a partner id the sender of the event stands in as the participant.
    andereTeilnehmer_ = {conversation.partnerId.value_or(userId)};
    andereTeilnehmer_.insert(userId);
    teilnehmerBekannt_ = true;
  }
  const auto [stored, added] = zustellStand_.try_emplace(userId, at);
  // A late event with an older time must not move the delivery back: stored 500 and new 300 stays
  // 500.
  if (!added) stored->second = std::max(stored->second, at);
  // Counts even when the stored time did not move, so a fetch already running leaves this user's
  // delivery time alone.
  liveNachtrag_[userId] = ++nachtragZaehler_;
}

std::optional<std::int64_t> ReadTicks::gemeinsamerStand(
    const std::map<std::int64_t, std::int64_t>& table) const {
  if (andereTeilnehmer_.empty()) return std::nullopt;
  std::optional<std::int64_t> earliest;
  for (const auto userId : andereTeilnehmer_) {
    const auto found = table.find(userId);
    // One participant without a time is enough for no result; times 100 and 250 give 100.
    if (found == table.end()) return std::nullopt;
    earliest = earliest ? std::min(*earliest, found->second) : found->second;
  }
  return earliest;
}

std::optional<ReadTicks::Ids> ReadTicks::compute(const std::deque<ChatTimeline::Entry>& messages,
                                                 std::int64_t currentUserId) const {
  if (!teilnehmerBekannt_) return std::nullopt;
  Ids ids;
  if (const auto read = gemeinsamerStand(leseStand_))
    ids.lastRead = letzteEigeneBis(messages, currentUserId, *read);
  std::int64_t delivered = 0;
  if (const auto time = gemeinsamerStand(zustellStand_))
    delivered = letzteEigeneBis(messages, currentUserId, *time);
  // Read by everybody counts as delivered.
  ids.lastDelivered = std::max(ids.lastRead, delivered);
  return ids;
}

}  // namespace tavrin_app
