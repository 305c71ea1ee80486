/*
 * One mutex decides whether a client joins the list that stopAll takes or comes after it and is
 * stopped by track itself.
 */
#include "tasks/call_stops.hpp"

#include <utility>

namespace tavrin_app {

CallStops::ClientPtr CallStops::track(ClientPtr client) {
  if (!client) return client;
  {
    const std::lock_guard lock(mutex_);
    if (!stopped_) {
      std::erase_if(clients_, [](const auto& weak) { return weak.expired(); });
      clients_.push_back(client);
      return client;
    }
  }
  client->stopCalls();
  return client;
}

void CallStops::stopAll() {
  std::vector<std::weak_ptr<const binding::FfiClient>> clients;
  {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
    clients = std::move(clients_);
  }
  // Outside the lock, so that a slow stopCalls does not hold up track.
  for (const auto& weak : clients)
    if (auto client = weak.lock()) client->stopCalls();
}

}  // namespace tavrin_app
