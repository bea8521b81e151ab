#pragma once
// Internal: advances particle systems and trails in the frame's presentation step. Created (with its frame hook) by
// the first particle system or trail renderer of an application.
#include <vector>

#include "engine/core/Ref.h"

namespace engine {

class ParticleSystem;

class RenderSimulation {
 public:
  RenderSimulation();
  ~RenderSimulation();
  RenderSimulation(const RenderSimulation&) = delete;
  RenderSimulation& operator=(const RenderSimulation&) = delete;

  /// Makes sure the current application's simulation (and its hook) exists.
  static void Ensure();
  /// One presentation step: particle systems, then trails.
  void Step();

 private:
  int hook_ = 0;
  std::vector<Ref<ParticleSystem>> busy_;  // the systems a step simulates (kept for its storage)
};

}  // namespace engine
