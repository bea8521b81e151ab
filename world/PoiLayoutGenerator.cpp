/*
 * Turns a seed string into a scattered layout by trial: each item draws a point in a disc, drops
 * it to the ground and tries again when the spot is bare or crowded. The three groups run in a
 * fixed order on one random stream, so the draws an earlier group takes shift what later groups
 * get. The list of placed copies serves both the next clean-up and the ground search, which looks
 * past whatever is in it.
 */
#include "world/PoiLayoutGenerator.h"

#include <cmath>
#include <string>

#include "backend/MatchRoomState.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "match/MatchSeeding.h"
#include "match/SeededRandom.h"

namespace Zor::World {

namespace {

using engine::Vector3;

constexpr std::int32_t kHashStart = 23;
constexpr int kTriesPerItem = 30;
constexpr float kRayHeight = 100.0f;
constexpr float kRayLength = 240.0f;
constexpr float kLandmarkRadiusFactor = 0.45f;
constexpr float kLandmarkSpacing = 22.0f;
constexpr double kPi = 3.14159265358979323846;

}  // namespace

std::int32_t PoiLayoutGenerator::StableHash(std::string_view value) {
  return BattleRoyale::MatchSeeding::StableHash(value, kHashStart);
}

int PoiLayoutGenerator::QuarterTurns(double draw) {
  return static_cast<int>(engine::Mathf::Round(static_cast<float>(draw) * 4.0f));
}

void PoiLayoutGenerator::Start() { Generate(Backend::MatchRoomState::MatchId()); }

void PoiLayoutGenerator::Generate(std::optional<std::string_view> matchId) {
  // Clearing comes before the check, so a generator that has lost its blueprint or root ends up
  // empty instead of keeping its old layout.
  Clear();
  if (!blueprint || !generatedRoot) return;
  const std::string key = std::string(matchId.value_or("offline")) + ":" + blueprint->poiId;
  BattleRoyale::SeededRandom random(StableHash(key));
  const SpawnSet* set = templates ? &*templates : nullptr;
  const float radius = blueprint->footprintRadius;
  SpawnGroup(set ? &set->landmarkTemplates : nullptr, blueprint->landmarkCount, radius * kLandmarkRadiusFactor,
             kLandmarkSpacing, random);
  SpawnGroup(set ? &set->buildingTemplates : nullptr, blueprint->buildingCount, radius, buildingSpacing, random);
  SpawnGroup(set ? &set->coverTemplates : nullptr, blueprint->coverClusters, radius, coverSpacing, random);
}

void PoiLayoutGenerator::Clear() {
  for (auto it = spawned.rbegin(); it != spawned.rend(); ++it) {
    if (engine::GameObject* copy = it->get()) engine::Destroy(copy);
  }
  spawned.clear();
}

void PoiLayoutGenerator::SpawnGroup(const std::vector<engine::TemplateRef>* options, int count, float radius,
                                    float minSpacing, BattleRoyale::SeededRandom& random) {
  // A skipped group takes no draws, so the next group starts where this one would have.
  if (!options || options->empty() || count <= 0) return;
  const auto templateCount = static_cast<std::int32_t>(options->size());
  std::vector<Vector3> placed;
  for (int item = 0; item < count; ++item) {
    for (int attempt = 0; attempt < kTriesPerItem; ++attempt) {
      // Separate statements fix the order of the two draws; swapping them would change the
      // layouts.
      const double a = random.NextUnit();
      const double b = random.NextUnit();
      const float angle = static_cast<float>(a * kPi * 2.0);
      // The square root spreads points evenly by area: b = 0.25 gives half the radius, and that
      // inner disc holds a quarter of the area.
      const float distance = std::sqrt(static_cast<float>(b)) * radius;
      const Vector3 local(std::cos(angle) * distance, kRayHeight, std::sin(angle) * distance);
      Vector3 point;
      if (!FindGround(transform()->TransformPoint(local), point)) continue;
      bool crowded = false;
      for (const Vector3& other : placed) {
        // The distance includes height, and `placed` belongs to this call, so copies of other
        // groups don't count.
        if (Vector3::Distance(point, other) < minSpacing) {
          crowded = true;
          break;
        }
      }
      if (crowded) continue;
      // Template and turn are drawn only once a spot is accepted, so a bare or crowded try uses
      // just the two position draws.
      const engine::TemplateRef& option = (*options)[static_cast<std::size_t>(random.NextBelow(templateCount))];
      if (!option.valid()) continue;
      const int turns = QuarterTurns(random.NextUnit());
      engine::GameObject* copy = engine::Instantiate(
          option, point, engine::Quaternion::Euler(0.0f, 90.0f * static_cast<float>(turns), 0.0f), generatedRoot.get());
      if (!copy) continue;
      // Recorded before the next ray is cast, since FindGround must already know this copy to look
      // past it.
      spawned.emplace_back(copy);
      placed.push_back(point);
      break;
    }
  }
}

bool PoiLayoutGenerator::FindGround(const Vector3& origin, Vector3& point) const {
  const std::vector<engine::RaycastHit> hits = engine::Physics::RaycastAll(
      origin, Vector3::down(), kRayLength, groundMask, engine::QueryTriggerInteraction::Ignore);
  for (const engine::RaycastHit& hit : hits) {
    if (!hit.collider || IsSpawned(hit.collider->transform())) continue;
    point = hit.point;
    return true;
  }
  return false;
}

bool PoiLayoutGenerator::IsSpawned(const engine::Transform* transform) const {
  // The collider may sit on a child, so the walk goes up through the parents until it meets a
  // copy's root.
  for (const engine::Transform* t = transform; t; t = t->parent()) {
    for (const auto& copy : spawned) {
      if (copy.get() == t->gameObject()) return true;
    }
  }
  return false;
}

}  // namespace Zor::World
