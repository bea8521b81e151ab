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
  // The animators findable when the step starts, in creation order. A callback may destroy any animator, at once
  // too; a destroyed component stays allocated (reading as destroyed) until the frame's end, so the pointers hold
  // for the step and the destroyed ones are passed over.
  animators_.clear();
  ForEachObjectOfType<Animator>([this](Animator* a) { animators_.push_back(a); });
  // The cameras are captured once a step, when the first animator that culls needs them; one that always animates
  // asks nothing about its view.
  bool captured = false;
  for (Animator* a : animators_) {
    if (a->IsDestroyed() || !a->enabled() || !a->gameObject()->activeInHierarchy()) continue;
    const float dt =
        a->updateMode() == AnimatorUpdateMode::UnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime();
    if (a->cullingMode() == AnimatorCullingMode::AlwaysAnimate) {
      a->Advance(dt);
      continue;
    }
    if (!captured) {
      views_.Capture();
      captured = true;
    }
    a->Advance(dt, a->InView(views_));
  }
}

}  // namespace engine
