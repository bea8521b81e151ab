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
  // Refs, not pointers: destroying an object at once is allowed at any time.
  const auto systems = FindObjectsOfType<ParticleSystem>(false);
  for (const Ref<ParticleSystem>& ref : std::vector<Ref<ParticleSystem>>(systems.begin(), systems.end())) {
    ParticleSystem* ps = ref.get();
    if (!ps) continue;
    const float dt = ps->main().useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime();
    ps->Simulate(dt * ps->main().simulationSpeed);
  }
  const auto trails = FindObjectsOfType<TrailRenderer>(false);
  for (const Ref<TrailRenderer>& ref : std::vector<Ref<TrailRenderer>>(trails.begin(), trails.end())) {
    TrailRenderer* trail = ref.get();
    if (!trail || !trail->enabled()) continue;
    trail->Advance(Time::timeAsDouble());
  }
}

}  // namespace engine
