#pragma once
// Shaders for tests of the legacy material makers: a content shader registered by name or as a resource, and a
// switch that makes the built-in shaders unusable on the device.
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Resources.h"
#include "engine/render/Shader.h"

namespace Zor::World::Testing {

/// A plain colour-and-texture shader named `name`.
inline std::shared_ptr<engine::Shader> MakeShader(std::string name) {
  return std::make_shared<engine::Shader>(
      std::move(name),
      std::vector<engine::ShaderProperty>{{"_Color", engine::ShaderPropertyType::Color, engine::Vector4(1, 1, 1, 1)},
                                          {"_MainTex", engine::ShaderPropertyType::Texture, engine::Vector4()}});
}

/// Registers a shader findable by the name "Zor/MobileSafeLit" and returns it.
inline std::shared_ptr<engine::Shader> RegisterNamedMobileSafe() {
  auto shader = MakeShader("Zor/MobileSafeLit");
  engine::Shader::Register(shader);
  return shader;
}

/// Registers a shader as the resource "Shaders/ZorMobileSafe" and returns it.
inline std::shared_ptr<engine::Shader> RegisterMobileSafeResource() {
  auto shader = MakeShader("ZorMobileSafe (resource)");
  engine::Resources::RegisterAsset("Shaders/ZorMobileSafe", shader);
  return shader;
}

/// Marks the built-in lit, pipeline lit and sprite shaders as (un)supported by the device.
inline void SetBuiltInShadersSupported(bool supported) {
  for (std::string_view name :
       {engine::Shader::kStandardLit, engine::Shader::kPipelineLit, engine::Shader::kSpriteDefault}) {
    engine::Shader::Find(name)->SetSupported(supported);
  }
}

}  // namespace Zor::World::Testing
