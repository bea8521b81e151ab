#pragma once
// BotSpawner: turns the production bot template ("Bots/BotProduction") into live bots. For each bot it picks a
// position (the next spawn point in turn, scattered horizontally and settled on the navigation mesh, or a
// golden-angle ring round the spawner when it has no spawn points), settles it through the scene's
// SafeSpawnResolver when there is one, instantiates the template there and makes the copy a bot participant of the
// match named "Bot N". A copy lacking any of the seven components a bot needs is refused before it ever wakes, so it
// never joins the match. The spawner only spawns when asked and never destroys a bot it accepted.
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Instantiate.h"

namespace Zor::Bots {

class BotSpawner : public engine::Behaviour {
  ZOR_COMPONENT(BotSpawner)
 public:
  static constexpr std::string_view kTemplatePath = "Bots/BotProduction";
  /// Golden angle between consecutive bots of the fallback ring, degrees.
  static constexpr float kFallbackRingAngleDegrees = 137.508f;
  /// Nearest distance of a fallback-ring bot from the spawner, m.
  static constexpr float kFallbackRingMinimumRadius = 150.0f;
  /// Height of a fallback-ring position above the spawner, m.
  static constexpr float kFallbackRingHeight = 1.05f;
  /// The safe spawn resolver is asked from this far above the position, m.
  static constexpr float kResolveLift = 4.0f;
  /// Least search distance of the navigation-mesh snap, m.
  static constexpr float kMinimumNavSampleDistance = 2.0f;

  /// Replaces the spawn points (an empty array selects the fallback ring).
  void ConfigureSpawnPoints(std::vector<engine::Ref<engine::Transform>> points) { spawnPoints = std::move(points); }
  /// Removes destroyed bots, then spawns until SpawnedCount reaches max(0, EffectiveTargetPopulation -
  /// max(0, humanPlayers)) or a spawn fails.
  void FillToTarget(int humanPlayers);
  /// Spawns one bot; true when a valid bot was added. False (logged) without a template or when the copy lacks a
  /// required gameplay component (the copy is then destroyed without having joined the match); false without a log
  /// when the chosen spawn point is gone.
  bool TrySpawnOne();
  /// Drops every entry whose bot has been destroyed.
  void RemoveDestroyedBots();
  /// Bots in the list, destroyed ones included.
  int SpawnedCount() const { return static_cast<int>(spawnedBots.size()); }
  /// targetPopulation, but at least 1.
  int EffectiveTargetPopulation() const { return ResolveEffectiveTargetPopulation(); }
  const std::vector<engine::Ref<engine::GameObject>>& SpawnedBots() const { return spawnedBots; }

  // Authored values.
  engine::TemplateRef botTemplate;  ///< authored, else loaded from kTemplatePath on first use and cached
  std::vector<engine::Ref<engine::Transform>> spawnPoints;
  int targetPopulation = 32;          ///< wanted actors (humans and bots) in the match
  float spawnRadius = 8.0f;           ///< m of horizontal scatter round a spawn point
  float fallbackRingRadius = 900.0f;  ///< m, outer radius of the fallback ring
  /// Every bot this spawner created, in creation order; destroyed ones stay until RemoveDestroyedBots.
  std::vector<engine::Ref<engine::GameObject>> spawnedBots;

  ZOR_FIELDS(botTemplate, spawnPoints, targetPopulation, spawnRadius, fallbackRingRadius)

 private:
  int ResolveEffectiveTargetPopulation() const { return targetPopulation < 1 ? 1 : targetPopulation; }
  /// The position and rotation of spawn number k; false when its spawn point is gone.
  bool TryPickSpawnPose(int k, engine::Vector3& position, engine::Quaternion& rotation) const;
};

}  // namespace Zor::Bots
