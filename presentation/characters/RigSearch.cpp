/*
 * Looks up nodes by name, one level deep with exact case or recursively ignoring case, and gives
 * null for a null start.
 */
#include "presentation/characters/RigSearch.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/text/Text.h"

namespace Zor::Presentation {

engine::Transform* FindDirectChild(const engine::Transform* parent, std::string_view name) {
  if (!parent) return nullptr;
  for (engine::Transform* child : parent->children()) {
    if (child->gameObject()->name() == name) return child;
  }
  return nullptr;
}

engine::Transform* FindFirstNamed(engine::Transform* root, std::span<const std::string_view> names) {
  if (!root) return nullptr;
  // All names are tried on this node before its children: with {"Head", "Neck"}, a node called
  // neck wins over a child called Head.
  for (std::string_view name : names) {
    if (engine::EqualsIgnoreCase(root->gameObject()->name(), name)) return root;
  }
  for (engine::Transform* child : root->children()) {
    if (engine::Transform* found = FindFirstNamed(child, names)) return found;
  }
  return nullptr;
}

}  // namespace Zor::Presentation
