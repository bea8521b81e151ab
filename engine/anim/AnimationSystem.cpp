#include "engine/anim/AnimationSystem.h"

#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace engine {

AnimationSystem::AnimationSystem() {
  if (Application* app = Application::Current()) app->AddFrameHook(FramePhase::Presentation, [this] { Step(); });
}

void AnimationSystem::Ensure() {
  if (Application* app = Application::Current()) app->Service<AnimationSystem>();
}

void AnimationSystem::Step() {
  // Refs, not pointers: a callback may destroy any animator at once.
  const auto found = FindObjectsOfType<Animator>(false);
  const std::vector<Ref<Animator>> animators(found.begin(), found.end());
  for (const Ref<Animator>& ref : animators) {
    Animator* a = ref.get();
    if (!a || !a->enabled() || !a->gameObject()->activeInHierarchy()) continue;
    const float dt =
        a->updateMode() == AnimatorUpdateMode::UnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime();
    a->Advance(dt);
  }
}

}  // namespace engine
