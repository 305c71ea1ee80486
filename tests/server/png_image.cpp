/*
 * Builds a whole PNG in memory: the caller's rows are compressed with zlib, then the signature and
 * three chunks are appended in order to one string. encode_png lays out the header and the
 * sequence, put_chunk frames each piece, and put_u32 writes the numbers.
 */
#include "server/png_image.hpp"

#include <zlib.h>

namespace tavrin_test {
namespace {

void put_u32(std::string& out, std::uint32_t value) {
  // Highest byte first, as PNG requires: 258 becomes 00 00 01 02.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

// The data's length, the four-letter type, the data, the CRC-32 of type and data.
void put_chunk(std::string& out, std::string_view type, std::string_view data) {
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  std::string typed(type);
  typed += data;
  out += typed;
  put_u32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                                static_cast<uInt>(typed.size()))));
}

}  // namespace

std::string encode_png(std::uint32_t width, std::uint32_t height, PngColour colour,
                       std::string_view rows) {
  // The worst-case size goes in as the buffer's capacity; compress overwrites it with the length
  // used, so the resize must come after.
  uLongf packed_size = compressBound(static_cast<uLong>(rows.size()));
  std::string packed(packed_size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
           reinterpret_cast<const Bytef*>(rows.data()), static_cast<uLong>(rows.size()));
  packed.resize(packed_size);

  std::string header;
  put_u32(header, width);
  put_u32(header, height);
  header.push_back(8);  // bits per sample
  header.push_back(static_cast<char>(colour));
  header.append(3, '\0');  // deflate, no filter, no interlace
  std::string png("\x89PNG\r\n\x1a\n", 8);
  put_chunk(png, "IHDR", header);
  put_chunk(png, "IDAT", packed);
  put_chunk(png, "IEND", {});
  return png;
}

}  // namespace tavrin_test
