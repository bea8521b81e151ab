#pragma once
// What Instantiate uses to copy declared fields: a map from every object of the source tree to its copy, and
// CopyField overloads that remap references into the copied tree (references elsewhere are kept as they are).
#include <array>
#include <map>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/core/Ref.h"

namespace engine {

template <class... T>
struct TypeList {};

class CloneMap {
 public:
  /// Records that `source` was copied to `copy`.
  void Add(const Object* source, Object* copy) { map_[source] = copy; }
  /// The copy of `source`, or `source` itself when it lies outside the copied tree.
  Object* Remap(Object* source) const {
    auto it = map_.find(source);
    return it == map_.end() ? source : it->second;
  }

 private:
  std::unordered_map<const Object*, Object*> map_;
};

template <class T>
void CopyField(T& dst, const T& src, const CloneMap&) {
  if constexpr (std::is_copy_assignable_v<T>) dst = src;
}

/// A plain record (ZOR_RECORD) is copied whole, then each of its fields is copied again through CopyField, so that
/// references it holds (directly, in arrays or in nested records) are remapped like a component's own fields.
template <class T>
  requires requires { T::kHasFieldTable; } && std::is_copy_assignable_v<T>
void CopyField(T& dst, const T& src, const CloneMap& map);
template <class T>
void CopyField(std::vector<T>& dst, const std::vector<T>& src, const CloneMap& map);
template <class T, std::size_t N>
void CopyField(std::array<T, N>& dst, const std::array<T, N>& src, const CloneMap& map);

template <class T>
void CopyField(Ref<T>& dst, const Ref<T>& src, const CloneMap& map) {
  T* p = src.get();
  if (!p) {
    dst = Ref<T>();
    return;
  }
  Object* o;
  if constexpr (std::is_base_of_v<Object, T>) {
    o = p;
  } else {
    o = dynamic_cast<Object*>(p);
  }
  Object* remapped = map.Remap(o);
  if (remapped == o) {
    dst = src;
  } else {
    dst = Ref<T>(dynamic_cast<T*>(remapped));
  }
}

template <class T>
  requires requires { T::kHasFieldTable; } && std::is_copy_assignable_v<T>
void CopyField(T& dst, const T& src, const CloneMap& map) {
  dst = src;
  dst.VisitFields([&map](const char*, auto& field) {
    const auto copied = field;
    CopyField(field, copied, map);
  });
}

template <class T>
void CopyField(std::vector<T>& dst, const std::vector<T>& src, const CloneMap& map) {
  dst.resize(src.size());
  for (std::size_t i = 0; i < src.size(); ++i) CopyField(dst[i], src[i], map);
}

template <class T, std::size_t N>
void CopyField(std::array<T, N>& dst, const std::array<T, N>& src, const CloneMap& map) {
  for (std::size_t i = 0; i < N; ++i) CopyField(dst[i], src[i], map);
}

}  // namespace engine
