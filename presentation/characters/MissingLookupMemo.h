#pragma once
// MissingLookupMemo: lets a component that looks its companions up by type every frame skip the lookups that found
// nothing while they cannot find anything: until a component is attached somewhere or a transform gains, loses or
// reorders a child.
#include <cstdint>

#include "engine/core/ObjectListing.h"
#include "engine/core/Transform.h"

namespace Zor::Presentation {

class MissingLookupMemo {
 public:
  /// True when the lookups must run again: `from` or the missing ones (a bit each) are not those of the last
  /// Remember, or a component was attached or the hierarchy changed since.
  bool Stale(const void* from, std::uint32_t missing) const {
    return !known_ || from != from_ || missing != missing_ || engine::ComponentAttachVersion() != attach_ ||
           engine::Transform::HierarchyVersion() != hierarchy_;
  }
  /// Records what the lookups left missing.
  void Remember(const void* from, std::uint32_t missing) {
    known_ = true;
    from_ = from;
    missing_ = missing;
    attach_ = engine::ComponentAttachVersion();
    hierarchy_ = engine::Transform::HierarchyVersion();
  }

 private:
  bool known_ = false;
  const void* from_ = nullptr;
  std::uint32_t missing_ = 0;
  std::uint64_t attach_ = 0;
  std::uint64_t hierarchy_ = 0;
};

}  // namespace Zor::Presentation
