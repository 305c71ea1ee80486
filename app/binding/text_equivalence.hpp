#pragma once
// Texts of records compare as Unicode: canonically equivalent texts are equal
// and hash alike. Normalisation is ICU's.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tavrin_app::binding {

bool canonicallyEquivalent(std::string_view lhs, std::string_view rhs);

// The text's NFC form: the same for every member of its equivalence class.
std::string canonicalForm(std::string_view text);

bool isValidUtf8(std::span<const std::uint8_t> bytes);

}  // namespace tavrin_app::binding
