#include "engine/render/RenderSimulation.h"

#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/TrailRenderer.h"

namespace engine {

RenderSimulation::RenderSimulation() {
  if (Application* app = Application::Current())
    hook_ = app->AddFrameHook(FramePhase::Presentation, [this] { Step(); });
}

RenderSimulation::~RenderSimulation() = default;

void RenderSimulation::Ensure() {
  if (Application* app = Application::Current()) app->Service<RenderSimulation>();
}

void RenderSimulation::Step() {
  // Refs, not pointers: destroying an object at once is allowed at any time. A paused system, and a stopped one
  // with no particles left, would not change in Simulate, and no system's simulation changes another's: only the
  // others are taken.
  busy_.clear();
  ForEachObjectOfType<ParticleSystem>([this](ParticleSystem* ps) {
    if (!ps->isPaused() && !ps->isStopped()) busy_.emplace_back(ps);
  });
  for (const Ref<ParticleSystem>& ref : busy_) {
    ParticleSystem* ps = ref.get();
    if (!ps) continue;
    const float dt = ps->main().useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime();
    ps->Simulate(dt * ps->main().simulationSpeed);
  }
  busy_.clear();
  const auto trails = FindObjectsOfType<TrailRenderer>(false);
  for (const Ref<TrailRenderer>& ref : std::vector<Ref<TrailRenderer>>(trails.begin(), trails.end())) {
    TrailRenderer* trail = ref.get();
    if (!trail || !trail->enabled()) continue;
    trail->Advance(Time::timeAsDouble());
  }
}

}  // namespace engine
