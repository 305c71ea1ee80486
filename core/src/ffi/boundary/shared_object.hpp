#pragma once
// The reference count behind an object handle. The handle is the object's
// address; clone adds a reference, free and every method call give one back,
// and the thread whose release reaches zero destroys the object.
#include <atomic>
#include <cstdint>

namespace tavrin_core::ffi {

class SharedObject {
 public:
  SharedObject() = default;
  SharedObject(const SharedObject&) = delete;
  SharedObject& operator=(const SharedObject&) = delete;
  virtual ~SharedObject() = default;

  void retain() { references_.fetch_add(1, std::memory_order_relaxed); }
  void release() {
    if (references_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

 private:
  std::atomic<std::uint64_t> references_{1};
};

// One reference taken over from a handle for the length of a call.
template <class T>
class HandleRef {
 public:
  explicit HandleRef(void* handle) : object_(static_cast<T*>(static_cast<SharedObject*>(handle))) {}
  HandleRef(const HandleRef&) = delete;
  HandleRef& operator=(const HandleRef&) = delete;
  ~HandleRef() { release(); }

  T& operator*() const { return *object_; }
  void release() {
    if (object_ != nullptr) static_cast<SharedObject*>(object_)->release();
    object_ = nullptr;
  }

 private:
  T* object_;
};

}  // namespace tavrin_core::ffi
