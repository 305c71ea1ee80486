#pragma once
// Holders for key material that wipe themselves when they go away. Copies are
// allowed (every copy wipes itself too); growth is not, so no stale copy of a
// secret is left behind in freed memory by a reallocation.
#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace tavrin_core::crypto {

template <std::size_t N>
class SecretArray {
 public:
  SecretArray() { bytes_.fill(0); }
  explicit SecretArray(std::span<const std::uint8_t, N> from) {
    std::copy(from.begin(), from.end(), bytes_.begin());
  }
  SecretArray(const SecretArray&) = default;
  SecretArray& operator=(const SecretArray&) = default;
  ~SecretArray() { sodium_memzero(bytes_.data(), N); }

  static constexpr std::size_t size() { return N; }
  std::uint8_t* data() { return bytes_.data(); }
  const std::uint8_t* data() const { return bytes_.data(); }
  std::span<std::uint8_t, N> span() { return std::span<std::uint8_t, N>(bytes_); }
  std::span<const std::uint8_t, N> span() const { return std::span<const std::uint8_t, N>(bytes_); }
  std::uint8_t& operator[](std::size_t i) { return bytes_[i]; }
  const std::uint8_t& operator[](std::size_t i) const { return bytes_[i]; }

 private:
  std::array<std::uint8_t, N> bytes_;
};

// A secret of a size known only at run time (decrypted plaintexts, pickle bodies).
class SecretBytes {
 public:
  SecretBytes() = default;
  explicit SecretBytes(std::size_t size)
      : bytes_(size ? std::make_unique<std::uint8_t[]>(size) : nullptr), size_(size) {}
  explicit SecretBytes(std::span<const std::uint8_t> from) : SecretBytes(from.size()) {
    if (size_) std::copy(from.begin(), from.end(), bytes_.get());
  }
  SecretBytes(const SecretBytes& other) : SecretBytes(other.span()) {}
  SecretBytes& operator=(const SecretBytes& other) {
    if (this != &other) *this = SecretBytes(other.span());
    return *this;
  }
  SecretBytes(SecretBytes&& other) noexcept
      : bytes_(std::move(other.bytes_)), size_(std::exchange(other.size_, 0)) {}
  SecretBytes& operator=(SecretBytes&& other) noexcept {
    if (this != &other) {
      wipe();
      bytes_ = std::move(other.bytes_);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }
  ~SecretBytes() { wipe(); }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::uint8_t* data() { return bytes_.get(); }
  const std::uint8_t* data() const { return bytes_.get(); }
  std::span<std::uint8_t> span() { return {bytes_.get(), size_}; }
  std::span<const std::uint8_t> span() const { return {bytes_.get(), size_}; }
  // Keeps the first `size` bytes and wipes the rest (the buffer never grows).
  void shrink_to(std::size_t size) {
    if (size >= size_) return;
    sodium_memzero(bytes_.get() + size, size_ - size);
    size_ = size;
  }

 private:
  void wipe() {
    if (bytes_) sodium_memzero(bytes_.get(), size_);
  }
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t size_ = 0;
};

// Wipes every block it hands back, so a vector of secrets that grows leaves
// no copy behind in freed memory.
template <class T>
struct WipingAllocator {
  using value_type = T;
  WipingAllocator() = default;
  template <class U>
  WipingAllocator(const WipingAllocator<U>&) noexcept {}  // NOLINT(google-explicit-constructor)
  T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
  void deallocate(T* p, std::size_t n) noexcept {
    sodium_memzero(p, n * sizeof(T));
    std::allocator<T>().deallocate(p, n);
  }
  template <class U>
  bool operator==(const WipingAllocator<U>&) const noexcept {
    return true;
  }
};

// A growable byte buffer for serialised secrets (pickle bodies).
using SecretVector = std::vector<std::uint8_t, WipingAllocator<std::uint8_t>>;

}  // namespace tavrin_core::crypto
