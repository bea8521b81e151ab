#pragma once
// Zor::Presentation::QamProductionModelMarker: carried by every production model root that the production visual
// controller instantiates; records the resource path the model came from, so a model from another path is replaced.
#include <string>
#include <string_view>

#include "engine/core/Engine.h"

namespace Zor::Presentation {

class QamProductionModelMarker : public engine::Behaviour {
  ZOR_COMPONENT(QamProductionModelMarker)
 public:
  const std::string& SourcePath() const { return sourcePath; }
  void SetSource(std::string_view value) { sourcePath = std::string(value); }

  std::string sourcePath;

  ZOR_FIELDS(sourcePath)
};

}  // namespace Zor::Presentation
