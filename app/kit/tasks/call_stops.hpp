#pragma once
// The core clients of one owner whose calls end together: the session's at
// quitting. A call in flight ends within about a second instead of at its
// time-out, and a client handed over afterwards is stopped at once. Any
// thread.
#include <memory>
#include <mutex>
#include <vector>

#include "xbind/app_proxies.hpp"

namespace tavrin_app {

class CallStops {
 public:
  using ClientPtr = std::shared_ptr<const binding::FfiClient>;

  // The client, now stopped with the others.
  ClientPtr track(ClientPtr client);
  void stopAll();

 private:
  std::mutex mutex_;
  bool stopped_ = false;
  std::vector<std::weak_ptr<const binding::FfiClient>> clients_;
};

}  // namespace tavrin_app
