#pragma once
// The two ids behind every tick of own messages: the newest own message read
// by every other participant, and the newest delivered to all of them. Fed by
// the read-status list of the server and by live delivery events; a live
// delivery time that arrives while a fetch runs is not overwritten by the
// fetch's older view.
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "chat/chat_timeline.hpp"
#include "xbind/app_types.hpp"

namespace tavrin_app {

class ReadTicks {
 public:
  // Per user, the count of live delivery updates at that user's last one.
  using Counters = std::map<std::int64_t, int>;
  struct Ids {
    std::int64_t lastRead = 0;
    std::int64_t lastDelivered = 0;
  };

  const Counters& liveCounters() const { return liveNachtrag_; }
  // The read-status records of the other participants, from a fetch that
  // started when the live counters were `snapshot`.
  void applyFetch(const std::vector<binding::FfiReadStatus>& others, const Counters& snapshot);
  // A live delivery to `userId` at `at` (milliseconds since 1970). In a direct
  // conversation the first one also settles who the participants are.
  void noteDelivery(std::int64_t userId, std::int64_t at,
                    const binding::FfiConversation& conversation);
  // Absent while the participants are unknown: the ticks keep their values.
  std::optional<Ids> compute(const std::deque<ChatTimeline::Entry>& messages,
                             std::int64_t currentUserId) const;

 private:
  // The earliest time over all participants; absent when one has none.
  std::optional<std::int64_t> gemeinsamerStand(
      const std::map<std::int64_t, std::int64_t>& table) const;

  std::map<std::int64_t, std::int64_t> leseStand_;
  std::map<std::int64_t, std::int64_t> zustellStand_;
  std::set<std::int64_t> andereTeilnehmer_;
  bool teilnehmerBekannt_ = false;
  int nachtragZaehler_ = 0;
  Counters liveNachtrag_;
};

}  // namespace tavrin_app
