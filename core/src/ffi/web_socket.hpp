#pragma once
// The live-connection object. It never touches the network itself: it owns
// the life of the connection thread that runs the engine, at most one current
// thread at a time, each with its own stop flag, and tells every new thread
// where to resume.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ffi/boundary/shared_object.hpp"
#include "xbind/core_listener.hpp"

namespace tavrin_core::ffi {

// A connection thread, joinable once it has said it is finished.
struct ConnectionThread {
  std::thread thread;
  std::shared_ptr<std::atomic<bool>> finished;

  bool is_calling_thread() const { return thread.get_id() == std::this_thread::get_id(); }
};

class FfiWebSocket : public SharedObject {
 public:
  FfiWebSocket(std::string ws_url, std::string token, std::optional<std::int64_t> since_seq);
  // Detaches a thread that is still running: stop before releasing.
  ~FfiWebSocket() override;

  std::int64_t last_seq() const { return last_seq_->load(); }
  void start(std::unique_ptr<FfiWsListener> listener);
  void stop();

 private:
  // Guarded by mutex_.
  struct Lauf {
    std::vector<ConnectionThread> old_threads;
    std::shared_ptr<std::atomic<bool>> stop_flag;
    std::optional<ConnectionThread> current_thread;
    std::uint32_t run_count = 0;
  };

  std::vector<ConnectionThread> wait_for_old_threads();
  void keep_unfinished(std::optional<ConnectionThread> thread);

  const std::string ws_url_;
  const std::string token_;
  const std::optional<std::int64_t> since_seq_;
  // Shared with the connection threads, which may outlive the object.
  std::shared_ptr<std::atomic<std::int64_t>> last_seq_;
  std::mutex mutex_;
  Lauf lauf_;
};

// Waits up to about 3 s for the thread to finish; joins it when it did, gives
// it back when it still runs.
std::optional<ConnectionThread> abwarten(ConnectionThread thread);

}  // namespace tavrin_core::ffi
