#pragma once
// AirdropController: the airdrop schedule. On its own a routine on the local game clock drops a crate every
// repeatDelay seconds after firstDropDelay, at a drop point picked by the device's own random source. Once the world
// clock of match networking calls ApplyAuthoritativeElapsed, the relay's elapsed match time decides which drops are
// due instead, and drop k falls at the point derived from the match key, so every client sees the same crate at the
// same place with the same ids. Main thread only.
#include <limits>
#include <set>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Instantiate.h"
#include "engine/math/Vector3.h"

namespace Zor::BattleRoyale {

class AirdropDropRuntime;

class AirdropController : public engine::Behaviour {
  ZOR_COMPONENT(AirdropController)
 public:
  /// A drop this many seconds overdue on the relay's clock is placed already landed.
  static constexpr float kLandedAfterSeconds = 10.0f;

  /// The template exists and there is at least one drop point.
  bool IsConfigured() const;
  int DropPointCount() const { return static_cast<int>(dropPoints.size()); }
  /// Drops made on the relay's clock.
  int SpawnedDropCount() const { return static_cast<int>(spawnedDrops.size()); }
  float FirstDropDelay() const { return firstDropDelay; }
  float RepeatDelay() const { return repeatDelay; }
  /// True once the relay's clock drives the schedule.
  bool OnAuthoritativeClock() const { return authoritativeClock; }

  /// Sets the template (the object of `crateTemplate`) and the points; height at least 20 m, first delay at least
  /// 1 s, repeat at least 30 s. A running routine is not restarted.
  void ConfigureRuntime(AirdropDropRuntime* crateTemplate, std::vector<engine::Ref<engine::Transform>> points,
                        float firstDelay, float repeat, float height);
  /// The point's position, or three NaN values for an index outside the list or a missing point.
  engine::Vector3 GetDropPointPosition(int index) const;
  /// Seconds since the match countdown ended, every frame, from the world clock: switches to the relay's clock for
  /// good and makes every due drop once.
  void ApplyAuthoritativeElapsed(float elapsedSeconds);
  /// One drop on the local schedule, at a point picked by the device's random source.
  void SpawnAirdrop();

  void OnEnable() override;
  void OnDisable() override;

  // Authored values.
  engine::TemplateRef crateTemplate;
  std::vector<engine::Ref<engine::Transform>> dropPoints;
  float firstDropDelay = 180.0f;  ///< seconds
  float repeatDelay = 240.0f;     ///< seconds
  float spawnHeight = 120.0f;     ///< metres above the drop point

  ZOR_FIELDS(crateTemplate, dropPoints, firstDropDelay, repeatDelay, spawnHeight)

 private:
  engine::Routine DropLoop();
  void SpawnAuthoritativeDrop(int k, bool instantLanded);
  void SpawnAtPoint(engine::Transform* point, int k, bool instantLanded, bool authoritative);

  engine::RoutineHandle loop;
  bool authoritativeClock = false;
  int localDropIndex = 0;
  std::set<int> spawnedDrops;
};

}  // namespace Zor::BattleRoyale
