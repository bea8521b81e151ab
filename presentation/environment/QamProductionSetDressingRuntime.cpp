/*
 * Builds a fixed arrangement of scenery from a table of templates, with the root object's name
 * guarding against a second copy. The start-up hook and the scene-loaded handler both end in
 * StartBuild, whose coroutine waits before it calls the static Build. Build creates the root and
 * passes each table row and fence piece to Spawn, which loads, places and names it.
 */
#include "presentation/environment/QamProductionSetDressingRuntime.h"

#include <string>

#include "engine/core/Resources.h"
#include "engine/core/Singleton.h"
#include "presentation/common/PresentationPasses.h"
#include "presentation/common/SceneService.h"

namespace Zor::Presentation {

namespace {

struct Piece {
  std::string_view name;
  std::string_view path;
  engine::Vector3 offset;
  float yaw;
};

// Offsets are relative to Center at z = 76, so House1 at {-12, 0, 10} ends up at {-12, 0, 86}.
// Build spawns the rows in this order and the fence after them, which fixes the child order under
// the root.
constexpr Piece kPieces[] = {
    {"House1", "QAM/SetDressing/House1", {-12, 0, 10}, 165.0f},
    {"House2", "QAM/SetDressing/House2", {9, 0, 12}, 200.0f},
    {"VillageLarge", "QAM/SetDressing/VillageLarge", {0, 0, 25}, 180.0f},
    {"CitySUV", "QAM/SetDressing/CitySUV", {-7, 0, -5}, 28.0f},
    {"T12Tank", "QAM/SetDressing/T12Tank", {7, 0, -3}, -18.0f},
    {"AttackHelicopter", "QAM/SetDressing/AttackHelicopter", {20, 0, 2}, 205.0f},
};
constexpr std::string_view kFencePath = "QAM/SetDressing/Chainlink";
constexpr int kFencePieces = 5;

}  // namespace

void QamProductionSetDressingRuntime::Bootstrap() {
  bool created = false;
  QamProductionSetDressingRuntime* runtime = InstallSceneService<QamProductionSetDressingRuntime>(
      "QAM_ProductionSetDressingRuntime", &QamProductionSetDressingRuntime::OnSceneLoaded, &created);
  // An instance that already existed gets its builds from OnSceneLoaded, so only a new one, which
  // may have missed the current scene's load, starts one here.
  if (created) runtime->StartBuild();
}

QamProductionSetDressingRuntime* QamProductionSetDressingRuntime::Instance() {
  return engine::Singleton<QamProductionSetDressingRuntime>::Get().get();
}

void QamProductionSetDressingRuntime::OnDestroy() {
  ReleaseSceneService(this, &QamProductionSetDressingRuntime::OnSceneLoaded);
}

void QamProductionSetDressingRuntime::OnSceneLoaded(engine::Scene, engine::LoadSceneMode) { StartBuild(); }

void QamProductionSetDressingRuntime::StartBuild() {
  PassSchedule schedule;
  schedule.waitOneFrame = true;
  schedule.firstDelaySeconds = BuildDelaySeconds;
  schedule.passes = 1;
  schedule.sceneName = "Match";
  schedule.endAfterSceneLoad = true;
  StartCoroutine(RunPasses(schedule, [](int) { Build(); }));
}

void QamProductionSetDressingRuntime::Build() {
  // A root found by name stops the whole build, even if it is empty or was made elsewhere.
  if (engine::GameObject::Find(RootName)) return;
  engine::GameObject* root = engine::GameObject::Create(std::string(RootName));
  engine::Transform* parent = root->transform();
  for (const Piece& piece : kPieces) Spawn(parent, piece.path, piece.name, Center + piece.offset, piece.yaw);
  for (int k = 1; k <= kFencePieces; ++k) {
    // k - 3 centres the row: for k = 1 to 5, x is -8, -4, 0, 4 and 8, one unit beyond Center in z.
    const engine::Vector3 offset(4.0f * static_cast<float>(k - 3), 0.0f, 1.0f);
    Spawn(parent, kFencePath, "Chainlink_" + std::to_string(k), Center + offset, 0.0f);
  }
  engine::Log::Info("QAM_STAGE3_SET_DRESSING_READY children=" + std::to_string(parent->childCount()));
}

void QamProductionSetDressingRuntime::Spawn(engine::Transform* parent, std::string_view resourcePath,
                                            std::string_view name, const engine::Vector3& position, float yaw) {
  const engine::TemplateRef source = engine::Resources::LoadTemplate(resourcePath);
  // A missing template costs only its own piece, since the caller's loop goes on. The fence
  // template is loaded once per piece, so its absence is logged five times.
  if (!source) {
    engine::Log::Error("QAM_STAGE3_RESOURCE_MISSING " + std::string(resourcePath));
    return;
  }
  engine::GameObject* piece = engine::Instantiate(source, position, engine::Quaternion::Euler(0.0f, yaw, 0.0f), parent);
  if (!piece) return;
  piece->SetName("QAM_STAGE3_" + std::string(name));
}

}  // namespace Zor::Presentation
