#pragma once
// Internal: advances every enabled animator on an active object in the frame's presentation step, telling those
// whose culling mode asks whether they are in view. Created (with its frame hook) by the first enabled animator of
// an application.

#include <vector>

#include "engine/render/RendererVisibility.h"

namespace engine {

class Animator;

class AnimationSystem {
 public:
  AnimationSystem();
  AnimationSystem(const AnimationSystem&) = delete;
  AnimationSystem& operator=(const AnimationSystem&) = delete;

  /// Makes sure the current application's system (and its hook) exists.
  static void Ensure();
  /// One presentation step.
  void Step();

 private:
  std::vector<Animator*> animators_;  // the step's list, kept for its capacity
  RendererVisibility views_;          // the cameras as the step found them
};

}  // namespace engine
