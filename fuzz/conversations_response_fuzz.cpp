// Decoding a conversation list from arbitrary JSON: no crash, no exception, and
// a failure only ever as a decoding error with a message.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "api/responses/conversation_responses.hpp"
#include "net/api_client.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavrin_core::net::api_client;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return 0;
  const auto decoded = decode<tavrin_core::api::responses::ConversationsResponse>(value);
  if (!decoded) {
    const auto* decoding = std::get_if<Decoding>(&decoded.error());
    if (decoding == nullptr || decoding->message.empty()) std::abort();
  }
  return 0;
}
