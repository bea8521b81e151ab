/*
 * Draws the current and the upcoming safe zone as two line circles in a match. Each scene load
 * drops the old binding and starts a timed search for the zone controller; once it is found, the
 * rings are created and its ZoneChanged event is subscribed. The event only sets `dirty`, and
 * LateUpdate turns that into a redraw at a limited rate. The rings outlive scene loads, so Unbind
 * has to destroy them along with removing the subscription.
 */
#include "presentation/environment/QamSafeZoneVisualRuntime.h"

#include <cmath>
#include <string>

#include "engine/core/Singleton.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/text/Text.h"

namespace Zor::Presentation {

namespace {

// World height of every ring point; the zone centre's own y is ignored.
constexpr float kRingHeight = 0.42f;
constexpr float kTwoPi = 6.28318530717958647692f;

struct InstanceSlot {
  engine::Ref<QamSafeZoneVisualRuntime> instance;
};

InstanceSlot& Slot() { return engine::PerApplication<InstanceSlot>(); }

}  // namespace

void QamSafeZoneVisualRuntime::Bootstrap() {
  if (Slot().instance) return;
  engine::GameObject* go = engine::GameObject::Create("QAM_SafeZoneVisualRuntime");
  engine::DontDestroyOnLoad(go);
  QamSafeZoneVisualRuntime* runtime = go->AddComponent<QamSafeZoneVisualRuntime>().get();
  Slot().instance = runtime;
  engine::SceneManager::sceneLoaded().Add(runtime, &QamSafeZoneVisualRuntime::OnSceneLoaded);
  runtime->StartBinding();
}

QamSafeZoneVisualRuntime* QamSafeZoneVisualRuntime::Instance() { return Slot().instance.get(); }

void QamSafeZoneVisualRuntime::OnDestroy() {
  // Only the instance held in the slot cleans up; any other never became the owner and must leave
  // the slot alone.
  if (Slot().instance.get() != this) return;
  engine::SceneManager::sceneLoaded().Remove(this, &QamSafeZoneVisualRuntime::OnSceneLoaded);
  Unbind();
  Slot().instance = nullptr;
}

void QamSafeZoneVisualRuntime::OnSceneLoaded(engine::Scene, engine::LoadSceneMode) {
  // Unbinding comes first, so the old rings and subscription are gone before a new search can
  // create replacements.
  Unbind();
  StartBinding();
}

void QamSafeZoneVisualRuntime::StartBinding() {
  // One binding at a time: a load during a search starts it over for the new scene.
  StopCoroutine(binding_);
  binding_ = StartCoroutine(Bind());
}

void QamSafeZoneVisualRuntime::Unbind() {
  // The controller may already have been destroyed with its scene, in which case there is no event
  // left to unsubscribe from.
  if (BattleRoyale::SafeZoneController* bound = zone.get()) {
    bound->ZoneChanged.Remove(this, &QamSafeZoneVisualRuntime::OnZoneChanged);
  }
  zone = nullptr;
  for (engine::Ref<engine::LineRenderer>* ring : {&currentRing, &nextRing}) {
    // Destroys the whole ring object, not just its line component, so no empty named object stays
    // behind.
    if (engine::LineRenderer* r = ring->get()) engine::Destroy(r->gameObject());
    *ring = nullptr;
  }
}

void QamSafeZoneVisualRuntime::OnZoneChanged() { dirty = true; }

engine::Routine QamSafeZoneVisualRuntime::Bind() {
  if (!engine::EqualsIgnoreCase(engine::SceneManager::GetActiveScene().name(), "Match")) co_return;
  // Real time keeps the 8 s limit independent of the game's time scale. When it runs out, the
  // scene simply has no rings until another load starts a new search.
  const double deadline = engine::Time::realtimeSinceStartup() + 8.0;
  BattleRoyale::SafeZoneController* found = nullptr;
  while (engine::Time::realtimeSinceStartup() < deadline) {
    found = engine::FindObjectOfType<BattleRoyale::SafeZoneController>();
    if (found) break;
    co_await engine::WaitForSecondsRealtime(0.1f);
  }
  if (!found) co_return;
  // Nothing is awaited between finding the controller and subscribing, so the raw pointer stays
  // valid throughout.
  zone = found;
  currentRing = CreateRing("QAM_SAFE_ZONE_CURRENT", engine::Color(0.05f, 0.65f, 1.0f, 0.95f), 0.52f);
  nextRing = CreateRing("QAM_SAFE_ZONE_NEXT", engine::Color(1.0f, 1.0f, 1.0f, 0.9f), 0.3f);
  found->ZoneChanged.Add(this, &QamSafeZoneVisualRuntime::OnZoneChanged);
  dirty = true;
  // Drawn directly so the new rings get their positions at once instead of waiting for the refresh
  // limit in LateUpdate.
  Redraw();
}

engine::LineRenderer* QamSafeZoneVisualRuntime::CreateRing(std::string_view name, const engine::Color& colour,
                                                          float width) {
  engine::GameObject* go = engine::GameObject::Create(std::string(name));
  engine::DontDestroyOnLoad(go);
  engine::LineRenderer* line = go->AddComponent<engine::LineRenderer>().get();
  line->SetUseWorldSpace(true);
  // The circle is closed by its points instead: Segments + 1 positions, the last landing on the
  // first.
  line->SetLoop(false);
  line->SetPositionCount(Segments + 1);
  line->SetStartWidth(width);
  line->SetEndWidth(width);
  line->SetNumCornerVertices(2);
  line->SetNumCapVertices(2);
  line->SetAlignment(engine::LineAlignment::View);
  line->SetTextureMode(engine::LineTextureMode::Stretch);
  line->SetShadowCastingMode(engine::ShadowCastingMode::Off);
  line->SetReceiveShadows(false);
  std::shared_ptr<engine::Shader> shader = engine::Shader::Find(engine::Shader::kUnlitColor);
  if (!shader) shader = engine::Shader::Find(engine::Shader::kSpriteDefault);
  // With neither shader available the line keeps whatever material it has, and the start and end
  // colours are still set.
  if (shader) {
    auto material = std::make_shared<engine::Material>(shader, std::string(name) + "_Material");
    material->SetColor(colour);
    line->SetSharedMaterial(std::move(material));
  }
  line->SetStartColor(colour);
  line->SetEndColor(colour);
  return line;
}

void QamSafeZoneVisualRuntime::PlaceRing(engine::LineRenderer& ring, const engine::Vector3& centre, float radius) {
  ring.SetPositionCount(Segments + 1);
  // The bound is inclusive: i = 0 gives angle 0 and i = Segments a full turn, both at centre.x +
  // radius. A quarter of the way round the point lies at centre.z + radius.
  for (int i = 0; i <= Segments; ++i) {
    const float angle = static_cast<float>(i) / Segments * kTwoPi;
    ring.SetPosition(i, {centre.x + std::cos(angle) * radius, kRingHeight, centre.z + std::sin(angle) * radius});
  }
}

void QamSafeZoneVisualRuntime::LateUpdate() {
  if (!dirty || !zone) return;
  const float now = engine::Time::unscaledTime();
  // Returns with `dirty` still set, so a change that comes too early is postponed, not lost, and
  // several changes merge into one redraw. After a redraw at 10.00, a change at 10.03 is drawn in
  // the first frame from 10.08 on.
  if (now < nextRefreshAt) return;
  nextRefreshAt = now + 0.08f;
  Redraw();
}

void QamSafeZoneVisualRuntime::Redraw() {
  BattleRoyale::SafeZoneController* z = zone.get();
  if (!z) return;
  if (engine::LineRenderer* ring = currentRing.get()) PlaceRing(*ring, z->Center(), z->CurrentRadius());
  if (engine::LineRenderer* ring = nextRing.get()) {
    // The second ring shows only while there is a visibly smaller zone to come. With a current
    // radius of 100, a target of 60 is shown and one of 99.97 is hidden, which also removes the
    // ring as the shrinking zone reaches its target.
    const bool show = z->State() != BattleRoyale::SafeZoneController::PhaseState::Complete &&
                      z->TargetRadius() < z->CurrentRadius() - 0.05f;
    ring->gameObject()->SetActive(show);
    if (show) PlaceRing(*ring, z->TargetCenter(), z->TargetRadius());
  }
  dirty = false;
}

}  // namespace Zor::Presentation
