#pragma once
// RigSearch: finding nodes of a character model by name, as the presentation components do: a direct child by its
// exact name, and the first node of a hierarchy (the root first, depth-first, inactive nodes included) whose name
// equals one of several names ignoring case; the hierarchy order decides, not the order of the names.
#include <initializer_list>
#include <span>
#include <string_view>

namespace engine {
class Transform;
}

namespace Zor::Presentation {

/// The direct child of `parent` named exactly `name` (the first in sibling order), or null.
engine::Transform* FindDirectChild(const engine::Transform* parent, std::string_view name);
/// The first node under and including `root` whose name equals any of `names` ignoring case, or null.
engine::Transform* FindFirstNamed(engine::Transform* root, std::span<const std::string_view> names);
inline engine::Transform* FindFirstNamed(engine::Transform* root, std::initializer_list<std::string_view> names) {
  return FindFirstNamed(root, std::span<const std::string_view>(names.begin(), names.size()));
}

}  // namespace Zor::Presentation
