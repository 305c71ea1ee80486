#include "ffi/web_socket.hpp"

#include <algorithm>

#include "xbind/core_operations.hpp"

namespace tavrin_core::ffi {

FfiWebSocket::FfiWebSocket(std::string ws_url, std::string token,
                           std::optional<std::int64_t> since_seq)
    : ws_url_(std::move(ws_url)),
      token_(std::move(token)),
      since_seq_(since_seq),
      last_seq_(std::make_shared<std::atomic<std::int64_t>>(since_seq.value_or(0))) {}

std::unique_ptr<FfiWebSocket> ffiwebsocket::construct_new(std::string ws_url, std::string token) {
  return std::make_unique<FfiWebSocket>(std::move(ws_url), std::move(token), std::nullopt);
}

std::unique_ptr<FfiWebSocket> ffiwebsocket::construct_new_fortsetzend(std::string ws_url,
                                                                      std::string token,
                                                                      std::int64_t since_seq) {
  return std::make_unique<FfiWebSocket>(std::move(ws_url), std::move(token),
                                        std::max<std::int64_t>(since_seq, 0));
}

std::int64_t ffiwebsocket::last_seq(FfiWebSocket& self) { return self.last_seq(); }

}  // namespace tavrin_core::ffi
