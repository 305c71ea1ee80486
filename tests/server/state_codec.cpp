/*
 * Converts raw bytes to padded base64 and back with OpenSSL's block calls, each direction sizing
 * its buffer before the call and cutting it to length afterwards.
 */
#include "server/state_codec.hpp"

#include <stdexcept>

#include <openssl/evp.h>

namespace tavrin_test {

std::string bytes_to_text(const std::string& bytes) {
  // Four characters per started group of three bytes: 4 bytes give 8. The NUL that EVP_EncodeBlock
  // appends lands on the string's own terminator.
  std::string text(4 * ((bytes.size() + 2) / 3), '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                      reinterpret_cast<const unsigned char*>(bytes.data()),
                                      static_cast<int>(bytes.size()));
  text.resize(static_cast<std::size_t>(written));
  return text;
}

std::string bytes_from_text(const std::string& text) {
  if (text.size() % 4 != 0) throw std::invalid_argument("bytes are not base64");
  std::string bytes(3 * (text.size() / 4), '\0');
  const int decoded = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                      reinterpret_cast<const unsigned char*>(text.data()),
                                      static_cast<int>(text.size()));
  if (decoded < 0) throw std::invalid_argument("bytes are not base64");
  // EVP_DecodeBlock counts the padding as zero bytes.
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') ++padding;
  if (text.size() > 1 && text[text.size() - 2] == '=') ++padding;
  // "TQ==" decodes to 3 bytes with padding 2, which leaves the single byte "M".
  bytes.resize(static_cast<std::size_t>(decoded) - padding);
  return bytes;
}

}  // namespace tavrin_test
