/*
 * Two schedules feed one spawning step. The coroutine waits and drops at a random point, while the
 * authoritative path recomputes from the elapsed time which drop numbers are due and makes those
 * not yet recorded. Because that path keeps only the set of made numbers, a late or skipped call
 * catches up by itself. The first authoritative call stops the coroutine, and OnEnable does not
 * start it again.
 */
#include "match/AirdropController.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Random.h"
#include "match/AirdropDropRuntime.h"
#include "match/MatchSeeding.h"
#include "player/SharedLootChest.h"

namespace Zor::BattleRoyale {

bool AirdropController::IsConfigured() const { return crateTemplate.valid() && !dropPoints.empty(); }

void AirdropController::ConfigureRuntime(AirdropDropRuntime* templateDrop,
                                         std::vector<engine::Ref<engine::Transform>> points, float firstDelay,
                                         float repeat, float height) {
  crateTemplate = templateDrop ? engine::TemplateRef(templateDrop->gameObject()) : engine::TemplateRef();
  dropPoints = std::move(points);
  spawnHeight = std::max(20.0f, height);
  firstDropDelay = std::max(1.0f, firstDelay);
  repeatDelay = std::max(30.0f, repeat);
}

engine::Vector3 AirdropController::GetDropPointPosition(int index) const {
  // The index is tested before the reference is read. Callers must detect the NaN result with
  // isnan, as NaN compares unequal even to itself.
  if (index < 0 || index >= DropPointCount() || !dropPoints[static_cast<std::size_t>(index)]) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    return {nan, nan, nan};
  }
  return dropPoints[static_cast<std::size_t>(index)]->position();
}

void AirdropController::OnEnable() {
  // Enabling again starts a new routine, which waits the full first delay once more.
  if (!authoritativeClock) loop = StartCoroutine(DropLoop());
}

void AirdropController::OnDisable() {
  StopCoroutine(loop);
  loop = engine::RoutineHandle();
}

engine::Routine AirdropController::DropLoop() {
  const float firstDelay = firstDropDelay;
  co_await engine::WaitForSeconds(firstDelay);
  while (true) {
    if (!enabled() || authoritativeClock) co_return;
    SpawnAirdrop();
    // Read anew each round, so a changed repeat delay counts from the next wait on; the first
    // delay is fixed when the routine starts.
    co_await engine::WaitForSeconds(repeatDelay);
  }
}

void AirdropController::SpawnAirdrop() {
  if (!IsConfigured()) return;
  const int index = engine::Random::Range(0, DropPointCount());
  engine::Transform* point = dropPoints[static_cast<std::size_t>(index)].get();
  // Leaves before localDropIndex is raised, so the next drop takes this number.
  if (!point) return;
  SpawnAtPoint(point, localDropIndex++, false, false);
}

void AirdropController::ApplyAuthoritativeElapsed(float elapsedSeconds) {
  if (!authoritativeClock) {
    authoritativeClock = true;
    StopCoroutine(loop);
    loop = engine::RoutineHandle();
  }
  if (!IsConfigured()) return;
  const float e = std::max(0.0f, elapsedSeconds);
  if (e < firstDropDelay) return;
  // repeatDelay is a public authored field that can bypass ConfigureRuntime's minimum; this floor
  // keeps the division below away from zero.
  const float repeat = std::max(1.0f, repeatDelay);
  // With delays of 180 and 240, e = 900 gives n = 3, so drops 0 to 3 are due.
  const int n = static_cast<int>(std::floor((e - firstDropDelay) / repeat));
  for (int k = 0; k <= n; ++k) {
    if (spawnedDrops.contains(k)) continue;
    // At e = 900, drop 2 was due at 660 and is 240 s overdue, so it is placed landed; drop 3 is 0
    // s overdue and falls.
    const float overdue = e - (firstDropDelay + repeat * static_cast<float>(k));
    SpawnAuthoritativeDrop(k, overdue >= kLandedAfterSeconds);
  }
}

void AirdropController::SpawnAuthoritativeDrop(int k, bool instantLanded) {
  if (!IsConfigured()) return;
  const std::string key = MatchSeeding::MatchKey();
  const std::int32_t hash =
      MatchSeeding::StableHash(key + ":airdrop:" + std::to_string(k) + ":point", MatchSeeding::kLootStart);
  // The hash is signed, so a plain remainder could give a negative index. Clients agree on the
  // point only if their lists have the same length and order.
  const int index = MatchSeeding::PositiveMod(hash, DropPointCount());
  engine::Transform* point = dropPoints[static_cast<std::size_t>(index)].get();
  if (!point) return;  // nothing recorded: tried again next frame
  SpawnAtPoint(point, k, instantLanded, true);
}

void AirdropController::SpawnAtPoint(engine::Transform* point, int k, bool instantLanded, bool authoritative) {
  engine::GameObject* drop =
      engine::Instantiate(crateTemplate, point->position() + engine::Vector3::up() * spawnHeight, point->rotation());
  if (!drop) return;
  drop->SetActive(true);
  drop->SetName(fmt::format("Airdrop_{:03}", k));
  if (auto* chest = drop->GetComponentInChildren<Inventory::SharedLootChest>(true))
    chest->SetChestId(fmt::format("airdrop:{}:{:03}", MatchSeeding::MatchKey(), k));
  AirdropDropRuntime* runtime = drop->GetComponent<AirdropDropRuntime>();
  if (!runtime) runtime = drop->AddComponent<AirdropDropRuntime>().get();
  if (runtime) runtime->Configure(k, instantLanded);
  // Recorded only once the object exists, so a failed instantiation is tried again at the next
  // call.
  if (authoritative) spawnedDrops.insert(k);
}

}  // namespace Zor::BattleRoyale
