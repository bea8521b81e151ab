/*
 * Builds a controller by moving its name, layers and parameters into place, and fetches a
 * registered one by path.
 */
#include "engine/anim/AnimatorController.h"

#include "engine/core/Log.h"
#include "engine/core/Resources.h"

namespace engine {

AnimatorController::AnimatorController(std::string name, std::vector<AnimatorLayerDefinition> layers,
                                       std::vector<AnimatorControllerParameter> parameters)
    : Asset(std::move(name)), layers_(std::move(layers)), parameters_(std::move(parameters)) {}

std::shared_ptr<AnimatorController> AnimatorController::Load(std::string_view path) {
  auto c = Resources::Load<AnimatorController>(path);
  // A missing controller is only logged here; the null still goes back to the caller.
  if (!c) Log::Warning("AnimatorController: no controller at '" + std::string(path) + "'");
  return c;
}

}  // namespace engine
