#pragma once
// A broken contract between the binding and the core: the process cannot go
// on with the value, so it stops with a report on standard error.
#include <string_view>

namespace tavrin_app::binding {

[[noreturn]] void fatalError(std::string_view message);

// Runs work whose failure would break the contract (an operation without a
// declared error, a buffer copy or release, a handle clone): any thrown error
// stops the process with its description.
template <class Work>
decltype(auto) forceCall(Work&& work) {
  try {
    return work();
  } catch (const std::exception& error) {
    fatalError(error.what());
  } catch (...) {
    fatalError("unknown error");
  }
}

}  // namespace tavrin_app::binding
