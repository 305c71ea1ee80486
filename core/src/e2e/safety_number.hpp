#pragma once
// The safety number of two Curve25519 identity keys: six groups of five digits
// that both sides compute alike.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "e2e/e2e_error.hpp"
#include "result.hpp"

namespace tavrin_core::e2e {

// Five digest bytes as one big-endian number, modulo 100000, in five digits.
std::string safety_number_group(std::span<const std::uint8_t, 5> bytes);

Result<std::string, E2eError> safety_number(std::string_view my_identity_curve25519,
                                            std::string_view peer_identity_curve25519);

}  // namespace tavrin_core::e2e
