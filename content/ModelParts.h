#pragma once
// Building blocks of the code-built model stand-ins: a model part and a content shader.
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "engine/physics/PrimitiveType.h"
#include "engine/render/RenderPrimitives.h"
#include "engine/render/Shader.h"

namespace Zor::Content {

/// A child part of a model: a primitive's mesh and renderer (no collider) at a local position and scale.
inline engine::GameObject* AddPart(engine::GameObject* root, const char* name, engine::PrimitiveType shape,
                                   const engine::Vector3& position, const engine::Vector3& scale) {
  engine::GameObject* part = engine::GameObject::Create(name, root->transform());
  part->transform()->SetLocalPosition(position);
  part->transform()->SetLocalScale(scale);
  engine::RenderPrimitives::AddRenderer(part, shape);
  return part;
}

/// A content shader named `name` with "_Color" (white) and "_MainTex".
inline std::shared_ptr<engine::Shader> MakeShader(const char* name, int renderQueue) {
  std::vector<engine::ShaderProperty> properties = {
      {"_Color", engine::ShaderPropertyType::Color, engine::Vector4(1.0f, 1.0f, 1.0f, 1.0f)},
      {"_MainTex", engine::ShaderPropertyType::Texture, engine::Vector4()},
  };
  return std::make_shared<engine::Shader>(name, std::move(properties), renderQueue);
}

}  // namespace Zor::Content
