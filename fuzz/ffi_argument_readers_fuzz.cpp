// The core's readers of every argument type that the application can send,
// fed arbitrary bytes: the first byte picks the type, the rest is the buffer.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "xbind/core_codec.hpp"

namespace {

using namespace tavrin_core::ffi;

template <class T>
void read_one(std::span<const std::uint8_t> bytes) {
  T value{};
  std::string reason;
  const bool ok = read_whole(bytes, value, reason);
  if (ok == reason.empty()) return;
  __builtin_trap();  // a failure always has its reason, a success none
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  switch (data[0] % 16) {
    case 0: read_one<FfiCloudStatus>(bytes); break;
    case 1: read_one<FfiCloudFile>(bytes); break;
    case 2: read_one<FfiE2eMessage>(bytes); break;
    case 3: read_one<std::vector<FfiE2eOtk>>(bytes); break;
    case 4: read_one<std::optional<FfiUploadMedia>>(bytes); break;
    case 5: read_one<std::vector<FfiStagedAttachment>>(bytes); break;
    case 6: read_one<std::vector<std::int64_t>>(bytes); break;
    case 7: read_one<std::vector<float>>(bytes); break;
    case 8: read_one<std::optional<std::string>>(bytes); break;
    case 9: read_one<std::optional<std::int64_t>>(bytes); break;
    case 10: read_one<std::optional<bool>>(bytes); break;
    case 11: read_one<std::optional<std::vector<std::uint8_t>>>(bytes); break;
    case 12: read_one<std::vector<std::uint8_t>>(bytes); break;
    case 13: read_one<FfiCloudLimits>(bytes); break;
    default: read_one<FfiCloudQuota>(bytes); break;
  }
  return 0;
}
