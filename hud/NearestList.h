#pragma once
// NearestList<T, N>: the N nearest of a stream of candidates, kept sorted by ascending squared distance. A candidate
// goes before the first kept one that is strictly farther, so of equal distances the one offered first stays ahead;
// once N are kept, one not nearer than the last is dropped, else the last is pushed out. Holds weak references.
#include <array>
#include <cstddef>
#include <limits>

#include "engine/core/Engine.h"

namespace Zor::Hud {

template <class T, int N>
class NearestList {
 public:
  static constexpr int kCapacity = N;

  /// Empties the list.
  void Clear() {
    for (int i = 0; i < N; ++i) {
      items_[Index(i)] = nullptr;
      sqrDistances_[Index(i)] = std::numeric_limits<float>::max();
    }
    count_ = 0;
  }
  /// Offers a candidate at `sqrDistance`.
  void Insert(T* item, float sqrDistance) {
    int at = 0;
    while (at < count_ && sqrDistances_[Index(at)] <= sqrDistance) ++at;
    if (at >= N) return;
    const int last = count_ < N ? count_ : N - 1;
    for (int i = last; i > at; --i) {
      items_[Index(i)] = items_[Index(i - 1)];
      sqrDistances_[Index(i)] = sqrDistances_[Index(i - 1)];
    }
    items_[Index(at)] = item;
    sqrDistances_[Index(at)] = sqrDistance;
    if (count_ < N) ++count_;
  }
  /// Whether `item` is among the kept ones.
  bool Contains(const T* item) const {
    for (int i = 0; i < count_; ++i) {
      if (items_[Index(i)].get() == item) return true;
    }
    return false;
  }

  /// Kept candidates, 0 to N.
  int Count() const { return count_; }
  /// The i-th nearest (null when it is gone or i is not below Count).
  T* At(int i) const { return i >= 0 && i < count_ ? items_[Index(i)].get() : nullptr; }
  /// Its squared distance.
  float SqrDistanceAt(int i) const { return sqrDistances_[Index(i)]; }

 private:
  static std::size_t Index(int i) { return static_cast<std::size_t>(i); }

  std::array<engine::Ref<T>, N> items_{};
  std::array<float, N> sqrDistances_{};
  int count_ = 0;
};

}  // namespace Zor::Hud
