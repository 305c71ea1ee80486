/*
 * Allocates, checks and frees the boundary's byte buffers with malloc and free. Both ways of
 * copying bytes in end in allocate, and reading or releasing a buffer first tests that its
 * pointer, capacity and length agree. TakenBuffer::release makes that test without throwing,
 * because it also runs in the destructor, where an escaping exception would end the process.
 */
#include "ffi/boundary/buffers.hpp"

#include <cstdlib>
#include <cstring>
#include <new>

namespace tavrin_core::ffi {
namespace {

KoreBuffer allocate(std::size_t size) {
  // Zero bytes give the null buffer, since malloc(0) may return either null or a unique pointer.
  if (size == 0) return empty_buffer();
  auto* data = static_cast<std::uint8_t*>(std::malloc(size));
  if (data == nullptr) throw std::bad_alloc();
  return KoreBuffer{size, size, data};
}

}  // namespace

void check_buffer(const KoreBuffer& buffer) {
  if (buffer.data == nullptr) {
    if (buffer.capacity != 0) throw InternalFailure("null KoreBuffer had non-zero capacity");
    if (buffer.len != 0) throw InternalFailure("null KoreBuffer had non-zero length");
    return;
  }
  if (buffer.len > buffer.capacity) throw InternalFailure("KoreBuffer length exceeds its capacity");
}

void release_buffer(const KoreBuffer& buffer) {
  check_buffer(buffer);
  // A placeholder data pointer comes with capacity 0 and owns nothing.
  if (buffer.data != nullptr && buffer.capacity != 0) std::free(buffer.data);
}

KoreBuffer buffer_from_bytes(ForeignBytes bytes) {
  if (bytes.data == nullptr) {
    if (bytes.len != 0) throw InternalFailure("null ForeignBytes had non-zero length");
    return empty_buffer();
  }
  // Must precede the cast below: a length of -1 would turn into a huge size_t.
  if (bytes.len < 0) throw InternalFailure("bytes length negative or overflowed");
  return buffer_copy_of(std::span(bytes.data, static_cast<std::size_t>(bytes.len)));
}

KoreBuffer buffer_copy_of(std::span<const std::uint8_t> bytes) {
  KoreBuffer buffer = allocate(bytes.size());
  // An empty buffer has null data, which memcpy must not receive even for zero bytes.
  if (!bytes.empty()) std::memcpy(buffer.data, bytes.data(), bytes.size());
  return buffer;
}

KoreBuffer buffer_copy_of(std::string_view text) {
  return buffer_copy_of(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void TakenBuffer::release() {
  // An inconsistent buffer was reported by bytes(); its memory is not ours to free.
  if (buffer_.data != nullptr && buffer_.capacity != 0 && buffer_.len <= buffer_.capacity)
    std::free(buffer_.data);
  // Makes a second release harmless, so the destructor does not free again after a lift has
  // already done so.
  buffer_ = empty_buffer();
}

std::span<const std::uint8_t> TakenBuffer::bytes() const {
  check_buffer(buffer_);
  if (buffer_.data == nullptr) return {};
  return {buffer_.data, static_cast<std::size_t>(buffer_.len)};
}

}  // namespace tavrin_core::ffi
