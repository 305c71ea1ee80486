// Every form of the strict decoder: no crash, and whatever decodes re-encodes to
// exactly the input (one canonical text per byte string).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base64.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tavrin_core::base64::Form;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (Form form : {Form::StandardPadded, Form::StandardUnpadded, Form::UrlUnpadded}) {
    if (auto bytes = tavrin_core::base64::decode(text, form)) {
      if (tavrin_core::base64::encode(*bytes, form) != text) std::abort();
    }
  }
  return 0;
}
