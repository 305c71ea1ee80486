// The texts of the typed errors as the application shows them.
#include <string>
#include <variant>

#include "xbind/app_types.hpp"

namespace tavrin_app::binding {
namespace {

template <class Error>
std::string detailOf(const Error& error, const char* name) {
  return std::visit(
      [name](const auto& held) -> std::string {
        if constexpr (requires { held.detail.has_value(); }) {
          if (held.detail) return *held.detail;
        } else if constexpr (requires { held.detail.size(); }) {
          return held.detail;
        } else if constexpr (requires { held.reason.size(); }) {
          return held.reason;
        }
        return name;
      },
      error.value());
}

}  // namespace

std::string describe(const FfiApiError& error) { return detailOf(error, "FfiApiError"); }
std::string describe(const FfiE2eError& error) { return detailOf(error, "FfiE2eError"); }
std::string describe(const FfiCryptoError& error) { return detailOf(error, "FfiCryptoError"); }

}  // namespace tavrin_app::binding
