#pragma once
// The most heap memory the calling thread held at once during a stretch of
// code, counted through AddressSanitizer's allocation hooks. Only builds with
// AddressSanitizer can count; `available()` says whether this one can.
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocator interface (g++ ships no header for it).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                  std::size_t),
                                              void (*free_hook)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* pointer);
}
#endif

namespace test_support {

class AllocationProbe {
 public:
  static bool available() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#else
    return false;
#endif
  }

  AllocationProbe() {
#if defined(__SANITIZE_ADDRESS__)
    // Hooks can be installed but never removed: once per process, counting
    // only while a probe on the same thread is active.
    static const bool installed =
        __sanitizer_install_malloc_and_free_hooks(&on_malloc, &on_free) != 0;
    (void)installed;
    state() = {.active = true};
#endif
  }
  ~AllocationProbe() { state().active = false; }
  AllocationProbe(const AllocationProbe&) = delete;
  AllocationProbe& operator=(const AllocationProbe&) = delete;

  // Bytes held at the peak, above what was held when the probe started.
  std::size_t peak_bytes() const {
    return state().peak > 0 ? static_cast<std::size_t>(state().peak) : 0;
  }

 private:
  struct State {
    bool active = false;
    long long held = 0;  // may go below zero: memory from before the probe freed
    long long peak = 0;
  };

  static State& state() {
    thread_local State s;
    return s;
  }

#if defined(__SANITIZE_ADDRESS__)
  static void on_malloc(const volatile void*, std::size_t size) {
    State& s = state();
    if (!s.active) return;
    s.held += static_cast<long long>(size);
    if (s.held > s.peak) s.peak = s.held;
  }
  static void on_free(const volatile void* pointer) {
    State& s = state();
    if (!s.active) return;
    s.held -= static_cast<long long>(__sanitizer_get_allocated_size(pointer));
  }
#endif
};

}  // namespace test_support
