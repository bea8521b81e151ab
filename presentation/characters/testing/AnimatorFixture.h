#pragma once
// A one-state controller with the given parameters (and optionally an upper-body layer), for the presentation
// components that feed an authored animator.
#include <memory>
#include <vector>

#include "engine/anim/AnimatorController.h"

namespace Zor::Presentation::Testing {

inline std::shared_ptr<engine::AnimatorController> ControllerWith(
    std::vector<engine::AnimatorControllerParameter> params, bool upperBodyLayer = false) {
  std::vector<engine::AnimatorLayerDefinition> layers{{"Base Layer", 1.0f, false, "", {{"Idle"}}, {}}};
  if (upperBodyLayer) layers.push_back({"UpperBody", 0.0f, false, "", {{"Aim"}}, {}});
  return std::make_shared<engine::AnimatorController>("Authored", std::move(layers), std::move(params));
}

}  // namespace Zor::Presentation::Testing
