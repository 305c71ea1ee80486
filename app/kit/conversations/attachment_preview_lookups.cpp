#include "conversations/attachment_preview_lookups.hpp"

#include <algorithm>
#include <utility>

#include "tasks/core_task.hpp"

namespace tavrin_app {

AttachmentPreviewLookups::AttachmentPreviewLookups(Clock clock, Answered answered, QObject* parent)
    : QObject(parent), clock_(std::move(clock)), answered_(std::move(answered)) {
  lane_.setMaxThreadCount(kLanes);
  lane_.setObjectName(QStringLiteral("attachment-previews"));
}

AttachmentPreviewLookups::~AttachmentPreviewLookups() {
  lane_.clear();
  if (own_) own_->stopCalls();
  lane_.waitForDone();
}

AttachmentPreviewLookups::ClientPtr AttachmentPreviewLookups::ownClient(const ClientPtr& client) {
  if (own_ && source_.lock() == client) return own_;
  // Another session: what still runs for the old one is of no use.
  if (own_) own_->stopCalls();
  auto own = std::make_shared<const binding::FfiClient>(client->baseUrl());
  own->setToken(client->token());
  source_ = client;
  own_ = std::move(own);
  return own_;
}

void AttachmentPreviewLookups::ask(const ClientPtr& client, std::int64_t conversationId,
                                   std::int64_t threadId, std::int64_t rowTime) {
  if (!client) return;
  const auto asked = asked_.find(conversationId);
  if (asked != asked_.end() && asked->second == rowTime) return;
  const auto settled = settled_.find(conversationId);
  if (settled != settled_.end() && settled->second.rowTime == rowTime &&
      (!settled->second.failed || clock_() - settled->second.at < kFailurePauseMs)) {
    return;
  }
  asked_[conversationId] = rowTime;
  runCoreTask(
      lane_, this,
      [client = ownClient(client), threadId] {
        return client->messages(threadId, 1, std::nullopt);
      },
      [conversationId, rowTime](AttachmentPreviewLookups& self,
                                CoreResult<binding::FfiMessagePage> result) {
        const bool answered = result.ok() && !result.value().messages.empty();
        self.settle(conversationId, rowTime, !answered);
        if (!answered) return;
        const auto& messages = result.value().messages;
        const auto newest = std::max_element(
            messages.begin(), messages.end(),
            [](const binding::FfiMessage& a, const binding::FfiMessage& b) { return a.id < b.id; });
        self.answered_(conversationId, rowTime, *newest);
      });
}

void AttachmentPreviewLookups::settle(std::int64_t conversationId, std::int64_t rowTime,
                                      bool failed) {
  const auto asked = asked_.find(conversationId);
  if (asked != asked_.end() && asked->second == rowTime) asked_.erase(asked);
  settled_[conversationId] = {.rowTime = rowTime, .at = clock_(), .failed = failed};
}

}  // namespace tavrin_app
