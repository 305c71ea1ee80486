#pragma once
// The four steps of every server operation of the facade: copy the session
// under the lock, make one exchange without it, convert the answer, map a
// failure. Nothing is cached or retried.
#include <type_traits>
#include <utility>

#include "ffi/api_errors.hpp"
#include "ffi/client.hpp"
#include "result.hpp"

namespace tavrin_core::ffi {

// For answers the application takes as they are (a flag, a count, a text).
inline constexpr auto as_is = [](auto answer) { return answer; };

template <class Exchange, class Convert>
auto server_call(const FfiClient& self, Exchange&& exchange, Convert&& convert) {
  using Answer = decltype(std::forward<Exchange>(exchange)(self.snapshot()).value());
  using Converted = std::invoke_result_t<Convert, std::decay_t<Answer>&&>;
  auto answer = std::forward<Exchange>(exchange)(self.snapshot());
  if (!answer) return Result<Converted, FfiApiError>(fail(to_ffi_error(std::move(answer).error())));
  return Result<Converted, FfiApiError>(std::forward<Convert>(convert)(std::move(answer).value()));
}

// For operations whose answer carries nothing the application needs.
template <class Exchange>
Result<Unit, FfiApiError> server_call(const FfiClient& self, Exchange&& exchange) {
  return server_call(self, std::forward<Exchange>(exchange), [](auto&&) { return Unit{}; });
}

}  // namespace tavrin_core::ffi
