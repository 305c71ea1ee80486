#pragma once
// The live-connection object: fixed at construction apart from the sequence
// cell that its connection thread advances.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ffi/boundary/shared_object.hpp"

namespace tavrin_core::ffi {

class FfiWebSocket : public SharedObject {
 public:
  FfiWebSocket(std::string ws_url, std::string token, std::optional<std::int64_t> since_seq);

  std::int64_t last_seq() const { return last_seq_->load(); }

 private:
  const std::string ws_url_;
  const std::string token_;
  const std::optional<std::int64_t> since_seq_;
  // Shared with the connection threads, which may outlive the object.
  std::shared_ptr<std::atomic<std::int64_t>> last_seq_;
};

}  // namespace tavrin_core::ffi
