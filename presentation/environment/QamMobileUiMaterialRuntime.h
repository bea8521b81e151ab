#pragma once
// QamMobileUiMaterialRuntime: the retired shared interface material service, kept for authored content.
#include <memory>

#include "engine/core/Engine.h"
#include "engine/render/Material.h"

namespace Zor::Presentation {

class QamMobileUiMaterialRuntime : public engine::Behaviour {
  ZOR_COMPONENT(QamMobileUiMaterialRuntime)
 public:
  /// No material.
  static std::shared_ptr<engine::Material> SharedMaterial() { return nullptr; }

  ZOR_FIELDS()
};

}  // namespace Zor::Presentation
