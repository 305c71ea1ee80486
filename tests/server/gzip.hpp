#pragma once
#include <string>
#include <string_view>

namespace tavrin_test {

// The bytes of `data` as one gzip member (RFC 1952), for Content-Encoding: gzip.
std::string gzip_compress(std::string_view data);

}  // namespace tavrin_test
