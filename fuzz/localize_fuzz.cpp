// Translation of arbitrary server texts in every language, and of arbitrary
// catalogue texts: no crash, and a result is never empty.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "catalogue/server_msg.hpp"

namespace server_msg = tavrin_core::catalogue::server_msg;

namespace {

constexpr std::array<std::string_view, 5> SPRACHEN{"de", "en", "fr", "tr", "xx"};

void pruefe(const std::optional<std::string>& ergebnis) {
  if (ergebnis && ergebnis->empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto sprache = SPRACHEN[data[0] % SPRACHEN.size()];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  pruefe(server_msg::localize_in(text, sprache));

  // The same bytes as a catalogue, asked for its own lines.
  const auto katalog = server_msg::lies_katalog(text);
  for (const auto& [code, bekannt] : katalog) {
    (void)bekannt;
    pruefe(server_msg::localize_in(katalog, text, code));
  }
  pruefe(server_msg::localize_in(katalog, text, "de"));
  return 0;
}
