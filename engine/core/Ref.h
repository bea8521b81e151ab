#pragma once
// engine::Ref<T>: a weak handle to an engine object (or to an interface a component implements). It tests false
// (and yields nullptr) from the moment its object is destroyed: the "missing reference" check.
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>

#include "engine/core/Object.h"

namespace engine {

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  /// Refers to `p` (which may be null). T may be an interface; the object must derive from engine::Object.
  Ref(T* p) { Reset(p); }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : handle_(other.rawHandle()), ptr_(other.unsafeRaw()) {}

  /// The object, or nullptr once it is destroyed (or never set).
  T* get() const { return (handle_ && handle_->alive()) ? ptr_ : nullptr; }
  operator T*() const { return get(); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  /// True when set and not destroyed.
  bool valid() const { return get() != nullptr; }
  /// Clears the reference.
  void reset() {
    handle_.reset();
    ptr_ = nullptr;
  }
  /// True when both refer to the same object (or both are empty/destroyed... compared by identity).
  template <class U>
  bool operator==(const Ref<U>& o) const { return get() == o.get(); }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  bool operator==(const T* p) const { return get() == p; }

  // Internals used for conversions; not for game code.
  const std::shared_ptr<detail::Handle>& rawHandle() const { return handle_; }
  T* unsafeRaw() const { return ptr_; }

 private:
  void Reset(T* p) {
    ptr_ = p;
    if (!p) {
      handle_.reset();
      return;
    }
    const Object* o;
    if constexpr (std::is_base_of_v<Object, T>) {
      o = p;
    } else {
      o = dynamic_cast<const Object*>(p);
    }
    if (o) {
      handle_ = o->handle();
    } else {
      ptr_ = nullptr;
    }
  }
  std::shared_ptr<detail::Handle> handle_;
  T* ptr_ = nullptr;
};

/// Casts a reference to another type (dynamic_cast); empty when not of that type.
template <class U, class T>
Ref<U> RefCast(const Ref<T>& r) {
  return Ref<U>(dynamic_cast<U*>(r.get()));
}

}  // namespace engine

template <class T>
struct std::hash<engine::Ref<T>> {
  std::size_t operator()(const engine::Ref<T>& r) const noexcept { return std::hash<const void*>()(r.unsafeRaw()); }
};
