#pragma once
// Building blocks of the code-built model stand-ins.
#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"
#include "engine/physics/PrimitiveType.h"
#include "engine/render/RenderPrimitives.h"

namespace Zor::Content {

/// A child part of a model: a primitive's mesh and renderer (no collider) at a local position and scale.
inline void AddPart(engine::GameObject* root, const char* name, engine::PrimitiveType shape,
                    const engine::Vector3& position, const engine::Vector3& scale) {
  engine::GameObject* part = engine::GameObject::Create(name, root->transform());
  part->transform()->SetLocalPosition(position);
  part->transform()->SetLocalScale(scale);
  engine::RenderPrimitives::AddRenderer(part, shape);
}

}  // namespace Zor::Content
