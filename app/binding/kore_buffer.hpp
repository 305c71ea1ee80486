#pragma once
// Buffers are made and released by the core only; these ask it to.
#include <cstdint>
#include <span>

#include "xbind_abi.h"

namespace tavrin_app::binding {

// A core buffer holding a copy of the bytes (the core's buffer-from-bytes entry).
KoreBuffer KoreBufferFrom(std::span<const std::uint8_t> bytes);

// Gives a buffer back to the core. Failure of either stops the process.
void KoreBufferDeallocate(KoreBuffer buffer);

// Releases a buffer at the end of a scope, whatever happens in between.
class KoreBufferRelease {
 public:
  explicit KoreBufferRelease(KoreBuffer buffer) : buffer_(buffer) {}
  KoreBufferRelease(const KoreBufferRelease&) = delete;
  KoreBufferRelease& operator=(const KoreBufferRelease&) = delete;
  ~KoreBufferRelease() { KoreBufferDeallocate(buffer_); }

 private:
  KoreBuffer buffer_;
};

}  // namespace tavrin_app::binding
