/*
 * Runs a live connection on a background thread and manages that thread's start, stop and
 * collection. start() gives each thread its own copies plus shared cells: a stop flag, a finished
 * flag and the last sequence number. stop() raises the flag and waits for a limited time; a thread
 * that has not ended moves to old_threads, where a later start or stop tries again. The mutex
 * guards this bookkeeping but is not held during waits, because a callback on the connection
 * thread may itself call stop().
 */
#include "ffi/web_socket.hpp"

#include <algorithm>
#include <chrono>
#include <limits>
#include <system_error>
#include <utility>

#include "ffi/boundary/buffers.hpp"
#include "ffi/live_dispatch.hpp"
#include "net/ws/service.hpp"
#include "xbind/core_operations.hpp"

namespace tavrin_core::ffi {
namespace {

using Clock = std::chrono::steady_clock;
// The limit applies to each thread separately: two that do not end can hold up a caller for about
// six seconds.
constexpr auto kWaitLimit = std::chrono::seconds(3);
constexpr auto kWaitSlice = std::chrono::milliseconds(10);

// Marks the thread finished however its body ends.
struct FinishedOnExit {
  std::shared_ptr<std::atomic<bool>> finished;
  ~FinishedOnExit() { finished->store(true); }
};

}  // namespace

// Returns nothing once the thread is joined, or hands it back if time ran out. The caller must
// then keep it, since destroying a joinable std::thread ends the process. Must not be called for
// the calling thread, which would wait for itself.
std::optional<ConnectionThread> abwarten(ConnectionThread thread) {
  const auto deadline = Clock::now() + kWaitLimit;
  while (true) {
    // Checked before the deadline, so a thread that finishes during the last sleep is still
    // collected.
    if (thread.finished->load()) {
      // The body caught whatever ended it; joining only collects the thread.
      thread.thread.join();
      return std::nullopt;
    }
    if (Clock::now() >= deadline) return thread;
    std::this_thread::sleep_for(kWaitSlice);
  }
}

FfiWebSocket::FfiWebSocket(std::string ws_url, std::string token,
                           std::optional<std::int64_t> since_seq)
    : ws_url_(std::move(ws_url)),
      token_(std::move(token)),
      since_seq_(since_seq),
      last_seq_(std::make_shared<std::atomic<std::int64_t>>(since_seq.value_or(0))) {}

FfiWebSocket::~FfiWebSocket() {
  // A thread still running keeps its own copies and shared cells, so it never
  // touches this object; it is let go, not joined.
  if (lauf_.current_thread) lauf_.current_thread->thread.detach();
  for (auto& old : lauf_.old_threads) old.thread.detach();
}

std::vector<ConnectionThread> FfiWebSocket::wait_for_old_threads() {
  std::vector<ConnectionThread> to_wait;
  {
    const std::lock_guard lock(mutex_);
    std::vector<ConnectionThread> own;
    // The calling thread cannot join itself, so its entry is sorted out and put back in
    // old_threads; the others are taken out for waiting.
    for (auto& old : lauf_.old_threads) {
      (old.is_calling_thread() ? own : to_wait).push_back(std::move(old));
    }
    lauf_.old_threads = std::move(own);
  }
  std::vector<ConnectionThread> still_running;
  for (auto& old : to_wait) {
    // Waits without the lock. Whatever is still running goes to the caller, which has to put it
    // back in old_threads.
    if (auto left = abwarten(std::move(old))) still_running.push_back(std::move(*left));
  }
  return still_running;
}

void FfiWebSocket::keep_unfinished(std::optional<ConnectionThread> thread) {
  if (!thread) return;
  const std::lock_guard lock(mutex_);
  lauf_.old_threads.push_back(std::move(*thread));
}

void FfiWebSocket::start(std::unique_ptr<FfiWsListener> listener) {
  auto still_running = wait_for_old_threads();
  std::unique_lock lock(mutex_);
  for (auto& old : still_running) lauf_.old_threads.push_back(std::move(old));
  // The slot is emptied by stop(), not by the thread's own end, so a second start without a stop
  // in between only releases its listener.
  if (lauf_.current_thread) {
    // Unlocked first, so that whatever the application does while its handle is freed does not run
    // under the mutex.
    lock.unlock();
    listener.reset();  // the application frees its handle now
    return;
  }
  auto stop_flag = std::make_shared<std::atomic<bool>>(false);
  auto foreign = std::make_shared<ForeignListener>(std::move(listener));
  std::optional<std::int64_t> resume = since_seq_;
  // Later runs continue from the last number seen. With since_seq 40 the first run resumes from
  // 40; if the cell then reads 57, the next one resumes from 57. A cell at 0 leaves since_seq_ in
  // force.
  if (lauf_.run_count > 0 && last_seq_->load() > 0) resume = last_seq_->load();
  auto finished = std::make_shared<std::atomic<bool>>(false);
  std::thread thread;
  try {
    // Captures copies and shared pointers, never this, because the destructor may detach the
    // thread and leave it running. The members stay intact for the next run.
    thread = std::thread([resume, url = ws_url_, token = token_, foreign = std::move(foreign),
                          stop_flag, cell = last_seq_, finished]() mutable {
      // Declared before the run so that it is destroyed after it: the flag turns true only once
      // run_resuming has returned.
      const FinishedOnExit mark{finished};
      net::ws::run_resuming(
          net::ws::WebSocketService::from_start(resume, std::move(url), std::move(token)),
          std::move(foreign), std::move(stop_flag), std::move(cell));
    });
  } catch (const std::system_error& refused) {
    throw InternalFailure(std::string("failed to spawn thread: ") + refused.what());
  }
  // Reached only if the thread was created, so a refused one leaves no current thread behind. The
  // new thread may already be running, but a stop() from its callback waits for the mutex until
  // both fields are set.
  lauf_.stop_flag = std::move(stop_flag);
  lauf_.current_thread = ConnectionThread{std::move(thread), std::move(finished)};
  // Stops at the maximum instead of wrapping to 0, which would make the next start look like the
  // first.
  if (lauf_.run_count < std::numeric_limits<std::uint32_t>::max()) ++lauf_.run_count;
}

void FfiWebSocket::stop() {
  std::shared_ptr<std::atomic<bool>> stop_flag;
  std::optional<ConnectionThread> thread;
  {
    const std::lock_guard lock(mutex_);
    // Both are taken out under the lock, so of two simultaneous stops only one gets the thread and
    // the other finds nothing to wait for.
    stop_flag = std::exchange(lauf_.stop_flag, nullptr);
    thread = std::exchange(lauf_.current_thread, std::nullopt);
  }
  // Raised before the wait below; otherwise the thread would have no reason to end and the wait
  // would use up its limit.
  if (stop_flag) stop_flag->store(true);
  if (thread) {
    // From inside a callback the thread cannot be waited for: it ends after
    // the callback returns, and a later start or stop collects it.
    if (thread->is_calling_thread()) {
      keep_unfinished(std::move(thread));
      return;
    }
    keep_unfinished(abwarten(std::move(*thread)));
  }
  // A thread that stopped itself is collected here, and its listener freed.
  for (auto& left : wait_for_old_threads()) keep_unfinished(std::move(left));
}

std::unique_ptr<FfiWebSocket> ffiwebsocket::construct_new(std::string ws_url, std::string token) {
  return std::make_unique<FfiWebSocket>(std::move(ws_url), std::move(token), std::nullopt);
}

std::unique_ptr<FfiWebSocket> ffiwebsocket::construct_new_fortsetzend(std::string ws_url,
                                                                      std::string token,
                                                                      std::int64_t since_seq) {
  // A negative number is raised to 0, so -5 becomes a present 0. That differs from construct_new,
  // which passes no number at all.
  return std::make_unique<FfiWebSocket>(std::move(ws_url), std::move(token),
                                        std::max<std::int64_t>(since_seq, 0));
}

std::int64_t ffiwebsocket::last_seq(FfiWebSocket& self) { return self.last_seq(); }

void ffiwebsocket::start(FfiWebSocket& self, std::unique_ptr<FfiWsListener> listener) {
  self.start(std::move(listener));
}

void ffiwebsocket::stop(FfiWebSocket& self) { self.stop(); }

}  // namespace tavrin_core::ffi
