/*
 * Lets a test follow callbacks that may arrive on another thread. A callback formats its arguments
 * into a string and hands it to one private method, which stores it together with the calling
 * thread's id under a mutex and then wakes the waiting threads. The test side waits for a number
 * of lines or for one exact line, or takes a copy of what has come so far. Stored lines are not
 * removed, so a wait that starts late still finds them. The hook for the next message has to be
 * set before that message arrives.
 */
#pragma once
// A listener of the live connection that writes each callback as one line
// with its arguments, for tests to wait on and compare.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "xbind/app_proxies.hpp"

namespace tavrin_test {

using tavrin_app::binding::FfiWsListener;
using tavrin_app::binding::FfiWsMessage;

// A wait returns as soon as its condition holds, so this long bound costs time only when the
// expected line does not come.
inline constexpr auto kWait = std::chrono::seconds(10);  // upper bound for what happens at once

class RecordingListener final : public FfiWsListener {
 public:
  // Used once: it is emptied as it runs, so a test sets it again for a later message.
  std::function<void()> on_next_message;  // runs inside onMessage

  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // Counts from the start of the recording, not from the call: with three lines stored, waiting
  // for 3 returns at once and waiting for 4 needs one more. False means the time ran out.
  bool wait_for_lines(std::size_t count) const {
    std::unique_lock lock(mutex_);
    // The condition is checked before sleeping and again after each wake-up, so neither a line
    // stored earlier nor a spurious wake-up gives a wrong result.
    return changed_.wait_for(lock, kWait, [&] { return lines_.size() >= count; });
  }
  // Compares whole lines, so the caller has to spell out the arguments in the format of the
  // callback. A match may have come long before the call.
  bool wait_for_line(const std::string& line) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(
        lock, kWait, [&] { return std::find(lines_.begin(), lines_.end(), line) != lines_.end(); });
  }
  // The thread that stored the latest line; before the first callback it is the default id, which
  // stands for no thread.
  std::thread::id callback_thread() const {
    std::lock_guard lock(mutex_);
    return thread_;
  }

  void onConnected() override { add("connected"); }
  void onDisconnected() override { add("disconnected"); }
  void onMessage(FfiWsMessage m) override {
    std::string line =
        "message " + std::to_string(m.messageId) + " " + m.userName + " " + m.body + " " + m.kind;
    // Adds one more word at the end when there is an attachment; without one the line stops after
    // the kind.
    if (m.attachment) line += " " + m.attachment->originalName;
    add(line);
    // The line is already stored and the mutex released, so the hook may call lines() or wait here
    // without a deadlock. Emptying the member before the call lets the hook set a successor for
    // the next message.
    if (on_next_message) std::exchange(on_next_message, nullptr)();
  }
  void onTyping(std::int64_t c, std::int64_t u, std::string name) override {
    add("typing " + std::to_string(c) + " " + std::to_string(u) + " " + name);
  }
  void onRead(std::int64_t c, std::int64_t u) override {
    add("read " + std::to_string(c) + " " + std::to_string(u));
  }
  void onReaction(std::int64_t c, std::int64_t m, std::int64_t u, std::string emoji,
                  std::string action) override {
    add("reaction " + std::to_string(c) + " " + std::to_string(m) + " " + std::to_string(u) + " " +
        emoji + " " + action);
  }
  void onMessageEdited(std::int64_t c, std::int64_t m, std::optional<std::string> body) override {
    // A missing body becomes "(ohne)", while an empty one leaves nothing after the last space, so
    // a test can tell "edited 4 9 (ohne)" from "edited 4 9 ".
    add("edited " + std::to_string(c) + " " + std::to_string(m) + " " + body.value_or("(ohne)"));
  }
  void onMessageDeleted(std::int64_t c, std::int64_t m) override {
    add("deleted " + std::to_string(c) + " " + std::to_string(m));
  }
  void onE2eMessage(std::int64_t r, std::int64_t s, std::int64_t m) override {
    add("e2e " + std::to_string(r) + " " + std::to_string(s) + " " + std::to_string(m));
  }
  void onThreadReply(std::int64_t c, std::int64_t t, std::int64_t m) override {
    add("thread " + std::to_string(c) + " " + std::to_string(t) + " " + std::to_string(m));
  }
  void onChannelChanged(std::int64_t g) override { add("channels " + std::to_string(g)); }
  void onMessagePinned(std::int64_t c, std::int64_t m, std::string action) override {
    add("pinned " + std::to_string(c) + " " + std::to_string(m) + " " + action);
  }
  void onPresenceChanged(std::int64_t u, bool online) override {
    add("presence " + std::to_string(u) + (online ? " on" : " off"));
  }
  void onDelivered(std::int64_t c, std::int64_t u, std::string at) override {
    add("delivered " + std::to_string(c) + " " + std::to_string(u) + " " + at);
  }
  void onConversationUpdated(std::int64_t c, std::int64_t u, std::string name,
                             std::vector<std::string> changes) override {
    std::string line = "updated " + std::to_string(c) + " " + std::to_string(u) + " " + name;
    // The brackets keep changes apart that contain spaces themselves; an empty list adds nothing
    // after the name.
    for (const auto& change : changes) line += " [" + change + "]";
    add(line);
  }
  void onConversationDeleted(std::int64_t c, std::int64_t by, std::string reason) override {
    add("conversation-deleted " + std::to_string(c) + " " + std::to_string(by) + " " + reason);
  }
  void onAccessRevoked(std::vector<std::int64_t> users, std::string reason) override {
    std::string line = "revoked";
    // Users {3, 5} with the reason "x" give "revoked 3 5 x"; with no users it is "revoked x".
    for (auto u : users) line += " " + std::to_string(u);
    add(line + " " + reason);
  }
  void onUserProfileUpdated(std::int64_t u, std::string name) override {
    add("profile " + std::to_string(u) + " " + name);
  }
  void onParticipantLeft(std::int64_t c, std::int64_t u, std::string name) override {
    add("left " + std::to_string(c) + " " + std::to_string(u) + " " + name);
  }
  void onRoleChanged(std::int64_t c, std::int64_t u, std::string role, std::int64_t by) override {
    add("role " + std::to_string(c) + " " + std::to_string(u) + " " + role + " " +
        std::to_string(by));
  }
  void onAdminTransferred(std::int64_t c, std::int64_t from, std::int64_t to,
                          std::string name) override {
    add("admin " + std::to_string(c) + " " + std::to_string(from) + " " + std::to_string(to) + " " +
        name);
  }

 private:
  // The one place that writes the recorded state. The inner block ends the lock before the
  // notification, so a woken thread need not wait for this one to release the mutex.
  void add(std::string line) {
    {
      std::lock_guard lock(mutex_);
      lines_.push_back(std::move(line));
      thread_ = std::this_thread::get_id();
    }
    // Waiters can have different conditions, so each of them has to wake and check its own.
    changed_.notify_all();
  }

  // Mutable, as the const readers lock it and wait on the condition variable.
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> lines_;
  std::thread::id thread_;
};

}  // namespace tavrin_test
