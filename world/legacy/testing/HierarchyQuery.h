#pragma once
// Hierarchy look-ups for tests of code-built trees: objects by name below a root, in pre-order.
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"

namespace Zor::World::Testing {

/// Every live object named `name` in the subtree of `root` (itself included), in pre-order.
inline std::vector<engine::GameObject*> FindNamed(const engine::GameObject* root, std::string_view name) {
  std::vector<engine::GameObject*> out;
  if (!root || root->IsDestroyed()) return out;
  std::vector<engine::Transform*> stack{root->transform()};
  while (!stack.empty()) {
    engine::Transform* t = stack.back();
    stack.pop_back();
    if (t->gameObject()->name() == name) out.push_back(t->gameObject());
    const auto& children = t->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      if (!(*it)->gameObject()->IsDestroyed()) stack.push_back(*it);
    }
  }
  return out;
}

/// How many live objects named `name` the subtree of `root` holds.
inline int CountNamed(const engine::GameObject* root, std::string_view name) {
  return static_cast<int>(FindNamed(root, name).size());
}

/// The first live object named `name` in the subtree of `root`, or null.
inline engine::GameObject* FirstNamed(const engine::GameObject* root, std::string_view name) {
  auto found = FindNamed(root, name);
  return found.empty() ? nullptr : found.front();
}

}  // namespace Zor::World::Testing
