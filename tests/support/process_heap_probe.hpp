#pragma once
// The most heap memory the whole process held at once during a stretch of
// code, every thread counted (a network reply buffers on a thread of its
// own). Counted through AddressSanitizer's allocation hooks, looked up weakly:
// test code is built without the sanitizer's macros, and a build without its
// runtime has no hooks (`available()` is false there).
#include <atomic>
#include <cstddef>

extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                  std::size_t),
                                              void (*free_hook)(const volatile void*))
    __attribute__((weak));
std::size_t __sanitizer_get_allocated_size(const volatile void* pointer) __attribute__((weak));
}

namespace tavrin_test {

class ProcessHeapProbe {
 public:
  static bool available() {
    return &__sanitizer_install_malloc_and_free_hooks != nullptr &&
           &__sanitizer_get_allocated_size != nullptr;
  }

  ProcessHeapProbe() {
    if (!available()) return;
    // Hooks stay once installed: they count only while a probe is active.
    static const bool installed =
        __sanitizer_install_malloc_and_free_hooks(&onMalloc, &onFree) != 0;
    (void)installed;
    held().store(0);
    peak().store(0);
    active().store(true);
  }
  ~ProcessHeapProbe() { active().store(false); }
  ProcessHeapProbe(const ProcessHeapProbe&) = delete;
  ProcessHeapProbe& operator=(const ProcessHeapProbe&) = delete;

  // Bytes held at the peak above what was held when the probe started.
  std::size_t peakBytes() const {
    const long long p = peak().load();
    return p > 0 ? static_cast<std::size_t>(p) : 0;
  }

 private:
  static std::atomic<bool>& active() {
    static std::atomic<bool> a{false};
    return a;
  }
  static std::atomic<long long>& held() {
    static std::atomic<long long> h{0};
    return h;
  }
  static std::atomic<long long>& peak() {
    static std::atomic<long long> p{0};
    return p;
  }

  static void onMalloc(const volatile void*, std::size_t size) {
    if (!active().load(std::memory_order_relaxed)) return;
    const long long now =
        held().fetch_add(static_cast<long long>(size)) + static_cast<long long>(size);
    long long seen = peak().load();
    while (now > seen && !peak().compare_exchange_weak(seen, now)) {
    }
  }
  static void onFree(const volatile void* pointer) {
    if (!active().load(std::memory_order_relaxed) || !pointer) return;
    held().fetch_sub(static_cast<long long>(__sanitizer_get_allocated_size(pointer)));
  }
};

}  // namespace tavrin_test
