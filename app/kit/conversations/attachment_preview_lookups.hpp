#pragma once
// The list names a chat whose newest message is an attachment by that
// message, which the server's list gives only as a stored file name: this
// asks the server for the newest message of such chats. The lookups run on
// a lane of their own, a few at a time, so the session's pool (a secure
// chat's passes, the live connection, quitting) never waits behind them; a
// lookup that failed is not repeated for a while, and one answered is not
// repeated while the row shows the same message. They go out through a
// client of their own with the session's server and token, so that letting
// them go stops them: nothing ever waits for a lookup.
#include <QObject>
#include <QThreadPool>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

#include "xbind/app_proxies.hpp"
#include "xbind/app_types.hpp"

namespace tavrin_app {

class AttachmentPreviewLookups : public QObject {
  Q_OBJECT

 public:
  using ClientPtr = std::shared_ptr<const binding::FfiClient>;
  using Clock = std::function<std::int64_t()>;  // milliseconds since the epoch
  // On the main thread, for an answer with at least one message.
  using Answered = std::function<void(std::int64_t conversationId, std::int64_t rowTime,
                                      const binding::FfiMessage& newest)>;

  static constexpr int kLanes = 3;
  static constexpr std::int64_t kFailurePauseMs = 5 * 60 * 1000;

  AttachmentPreviewLookups(Clock clock, Answered answered, QObject* parent = nullptr);
  // Drops the lookups not started yet and stops the few running.
  ~AttachmentPreviewLookups() override;

  // The row of `conversationId`, showing a message of `rowTime`, needs its
  // newest message named.
  void ask(const ClientPtr& client, std::int64_t conversationId, std::int64_t threadId,
           std::int64_t rowTime);

 private:
  struct Settled {
    std::int64_t rowTime = 0;
    std::int64_t at = 0;
    bool failed = false;
  };
  void settle(std::int64_t conversationId, std::int64_t rowTime, bool failed);
  // The lookups' own client for the session's `client`.
  ClientPtr ownClient(const ClientPtr& client);

  QThreadPool lane_;
  std::weak_ptr<const binding::FfiClient> source_;
  ClientPtr own_;
  Clock clock_;
  Answered answered_;
  std::unordered_map<std::int64_t, std::int64_t> asked_;  // conversation → row time
  std::unordered_map<std::int64_t, Settled> settled_;
};

}  // namespace tavrin_app
