#pragma once
// MissingLookupMemo: lets a component that looks its companions up in the parents every frame skip the lookups that
// found nothing while they cannot find anything: until the hierarchy they start in changes (a component attached
// to an object in it, a transform in it gaining, losing or reordering a child), or they start in another one.
#include <cstdint>

#include "engine/core/Transform.h"

namespace Zor::Presentation {

class MissingLookupMemo {
 public:
  /// True when the lookups (from `from` and from `also`, either may be null, up through their parents) must run
  /// again: `from`, `also` or the missing ones (a bit each) are not those of the last Remember, or the hierarchy
  /// either lies in changed since.
  bool Stale(const engine::Transform* from, std::uint32_t missing, const engine::Transform* also = nullptr) const {
    return !known_ || from != from_ || also != also_ || missing != missing_ || !Holds(from, top_, stamp_) ||
           !Holds(also, alsoTop_, alsoStamp_);
  }
  /// Records what the lookups left missing.
  void Remember(const engine::Transform* from, std::uint32_t missing, const engine::Transform* also = nullptr) {
    known_ = true;
    from_ = from;
    also_ = also;
    missing_ = missing;
    Take(from, top_, stamp_);
    Take(also, alsoTop_, alsoStamp_);
  }

 private:
  // A lookup in the parents sees only its start's ancestors, all in the subtree of the top of its hierarchy: while
  // that top is the same transform with the same subtree stamp, no ancestor gained a component or moved.
  static bool Holds(const engine::Transform* from, const engine::Transform* top, std::uint64_t stamp) {
    if (!from) return top == nullptr;
    const engine::Transform* now = from->root();
    return now == top && now->subtreeStamp() == stamp;
  }
  static void Take(const engine::Transform* from, const engine::Transform*& top, std::uint64_t& stamp) {
    top = from ? from->root() : nullptr;
    stamp = top ? top->subtreeStamp() : 0;
  }

  bool known_ = false;
  const engine::Transform* from_ = nullptr;
  const engine::Transform* also_ = nullptr;
  std::uint32_t missing_ = 0;
  const engine::Transform* top_ = nullptr;
  std::uint64_t stamp_ = 0;
  const engine::Transform* alsoTop_ = nullptr;
  std::uint64_t alsoStamp_ = 0;
};

}  // namespace Zor::Presentation
