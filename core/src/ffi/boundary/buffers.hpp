#pragma once
// The core's side of byte buffers at the call boundary: every buffer the
// application sees was allocated here (malloc), and comes back here to be
// released or read.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>

#include "xbind_abi.h"

namespace tavrin_core::ffi {

// An unexpected failure inside an entry; the call frame reports its text with
// status code 2.
class InternalFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline KoreBuffer empty_buffer() { return KoreBuffer{0, 0, nullptr}; }

// Throws InternalFailure when data, capacity and len disagree.
void check_buffer(const KoreBuffer& buffer);

// Releases a buffer handed out by the core; an inconsistent buffer throws.
void release_buffer(const KoreBuffer& buffer);

// A new buffer with a copy of the application's bytes.
KoreBuffer buffer_from_bytes(ForeignBytes bytes);

// A new buffer with a copy of these bytes (for texts the core hands out).
KoreBuffer buffer_copy_of(std::span<const std::uint8_t> bytes);
KoreBuffer buffer_copy_of(std::string_view text);

// Owns one argument buffer from the moment the entry is called until it has
// been read: the lift releases it at once, so a large argument is not held
// twice while the operation runs; whatever is not lifted (an earlier argument
// failed) is released when the entry returns.
class TakenBuffer {
 public:
  explicit TakenBuffer(KoreBuffer buffer) : buffer_(buffer) {}
  TakenBuffer(const TakenBuffer&) = delete;
  TakenBuffer& operator=(const TakenBuffer&) = delete;
  ~TakenBuffer() { release(); }

  // The bytes, after the consistency check; empty once released.
  std::span<const std::uint8_t> bytes() const;

  // Frees the memory now; later calls do nothing.
  void release();

 private:
  KoreBuffer buffer_;
};

}  // namespace tavrin_core::ffi
