#pragma once
// A scripted refusal: the stand-in server answers the next request of an
// action with an error and does not carry the action out (a bare status
// override would still run the handler).
#include "server/overrides.hpp"

namespace tavrin_test::support {

inline Override refused(unsigned status) {
  return {.status = status, .body = R"({"success":false,"error":"Abgelehnt"})", .times = 1};
}

}  // namespace tavrin_test::support
