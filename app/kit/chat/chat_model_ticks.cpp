// Delivery and read ticks of own messages.
#include "chat/chat_dates.hpp"
#include "chat/chat_model.hpp"

namespace tavrin_app {

namespace b = binding;

namespace {

using namespace std::chrono_literals;

// A burst of read events is answered by one fetch this long after its first.
constexpr auto kReadBurst = 200ms;

}  // namespace

void ChatModel::loadReadState() {
  if (!ready()) return;
  const int run = ++leseStandLauf_;
  runTask(
      [client = client_, thread = conversation_.threadId] { return client->readStatus(thread); },
      [run, snapshot = ticks_.liveCounters()](ChatModel& model,
                                              CoreResult<std::vector<b::FfiReadStatus>> result) {
        // A failed fetch shows nothing; a superseded one is dropped.
        if (!result.ok() || model.leseStandLauf_ != run) return;
        std::vector<b::FfiReadStatus> others;
        for (auto& record : result.value())
          if (record.userId != model.currentUserId_) others.push_back(std::move(record));
        model.ticks_.applyFetch(others, snapshot);
        model.hakenNeuRechnen();
      });
}

void ChatModel::holeLeseStandGebuendelt() {
  if (leseStandNachzug_) return;
  leseStandNachzug_ = true;
  clock_->after(kReadBurst, this, [this] {
    // Cleared before the fetch: a read event during the fetch asks for one more.
    leseStandNachzug_ = false;
    loadReadState();
  });
}

void ChatModel::merkeZustellung(std::int64_t userId, std::int64_t at) {
  ticks_.noteDelivery(userId, at, conversation_);
  hakenNeuRechnen();
}

void ChatModel::hakenNeuRechnen() {
  const auto ids = ticks_.compute(timeline_.messages(), currentUserId_);
  if (!ids) return;
  timeline_.setTicks(ids->lastRead, ids->lastDelivered);
  if (lastReadMessageId_ == ids->lastRead && lastDeliveredMessageId_ == ids->lastDelivered) return;
  lastReadMessageId_ = ids->lastRead;
  lastDeliveredMessageId_ = ids->lastDelivered;
  emit ticksChanged();
}

QString ChatModel::deliveryState(qint64 messageId) const {
  const b::FfiMessage* message = timeline_.find(messageId);
  if (!message) return deliveryStateName(DeliveryState::none);
  return deliveryStateName(timeline_.deliveryState(*message));
}

}  // namespace tavrin_app
