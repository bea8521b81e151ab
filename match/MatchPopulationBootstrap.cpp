/*
 * Installs and runs the bot population of an online match as a small state machine driven by
 * Update. StepWait looks for a transport, subscribes to its authority decisions and waits for one
 * until a shared deadline. HandleAuthority stores the named player id, and TrySpawn compares it
 * with the signed-in user before letting BeginSpawning lay out the ring and start the batches. The
 * spawned flag allows one population, while spawning keeps SpawnBatch running across frames
 * independently of the stage, so a decision that arrives after the wait has ended still works.
 */
#include "match/MatchPopulationBootstrap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "backend/MatchRoomState.h"
#include "backend/SupabaseSession.h"
#include "engine/text/Text.h"
#include "match/MatchParticipant.h"
#include "networking/CloudflareWebSocketTransport.h"

namespace Zor::BattleRoyale {
namespace {

double RealNow() { return engine::Time::realtimeSinceStartup(); }

engine::GameObject* FindActive(std::string_view name) { return engine::GameObject::Find(name); }

}  // namespace

bool MatchPopulationBootstrap::EnsureInstalled() {
  const engine::Scene scene = engine::SceneManager::GetActiveScene();
  if (!scene.isValid() || !engine::EqualsIgnoreCase(scene.name(), "Match")) return false;
  if (!Backend::SupabaseSession::IsSignedIn() || !Backend::MatchRoomState::HasMatch()) return false;
  // An existing bootstrap ends the call before any object is created, so repeated calls return
  // true and add nothing.
  if (engine::FindObjectOfType<MatchPopulationBootstrap>(true)) return true;
  engine::GameObject* host = FindActive(kObjectName);
  if (!host) host = engine::GameObject::Create(kObjectName);
  Bots::BotSpawner* spawner = engine::FindObjectOfType<Bots::BotSpawner>();
  if (!spawner) {
    engine::GameObject* holder = FindActive(kSpawnerObjectName);
    if (!holder) holder = engine::GameObject::Create(kSpawnerObjectName);
    spawner = holder->GetComponent<Bots::BotSpawner>();
    if (!spawner) spawner = holder->AddComponent<Bots::BotSpawner>().get();
  }
  host->AddComponent<MatchPopulationBootstrap>()->botSpawner = spawner;
  return true;
}

void MatchPopulationBootstrap::Update() {
  // The two steps are separate because batches must go on after the stage has reached Done.
  if (stage != Stage::Done) StepWait();
  if (spawning) SpawnBatch();
}

// The stages are tested in sequence without else, so one call can pass from Start through
// FindTransport to WaitAuthority in the same frame.
void MatchPopulationBootstrap::StepWait() {
  if (stage == Stage::Start) {
    if (!botSpawner) botSpawner = engine::FindObjectOfType<Bots::BotSpawner>();
    if (!botSpawner) {
      stage = Stage::Done;
      return;
    }
    if (!Backend::MatchRoomState::HasMatch()) {
      botSpawner->FillToTarget(std::max(fallbackHumanPlayers, 1));
      // Marking the offline fill as spawned makes TrySpawn refuse any later attempt to fill again.
      spawned = true;
      stage = Stage::Done;
      return;
    }
    // One deadline covers both waits: with 12 seconds, a transport found after 5 leaves 7 for the
    // decision.
    deadline = RealNow() + std::max(authorityWaitSeconds, 1.0f);
    stage = Stage::FindTransport;
  }
  if (stage == Stage::FindTransport) {
    if (RealNow() >= deadline) {
      engine::Log::Warning(
          "ZOR Bots: online match has no network transport; bot spawning remains disabled to avoid divergent "
          "simulations.",
          this);
      stage = Stage::Done;
      return;
    }
    Networking::INetworkTransport* found = engine::FindObjectOfType<Networking::INetworkTransport>();
    if (!found) return;
    transport = found;
    // The callback captures this, so the token is kept and OnDestroy uses it to unsubscribe.
    authorityToken = found->AddBotAuthorityReceived(
        [this](const Networking::NetworkBotAuthorityEvent& a) { HandleAuthority(&a); });
    stage = Stage::WaitAuthority;
    // A decision may have arrived before the subscription above, and the event will not repeat it.
    // The websocket transport keeps its last one, which is replayed here.
    if (const auto* relay = dynamic_cast<const Networking::CloudflareWebSocketTransport*>(found);
        relay && relay->LastBotAuthority())
      HandleAuthority(&*relay->LastBotAuthority());
  }
  if (stage == Stage::WaitAuthority) {
    if (spawned) {
      stage = Stage::Done;
      return;
    }
    if (RealNow() < deadline) {
      // Retrying each frame lets a stored decision succeed later, for example once the session is
      // signed in.
      TrySpawn();
      return;
    }
    // The warning is for a missing decision only; if another client was named, the wait ends
    // silently. The subscription stays active after Done.
    if (engine::IsBlank(authorityPlayerId))
      engine::Log::Warning("ZOR Bots: bot authority was not received; no local online bots were spawned.", this);
    stage = Stage::Done;
  }
}

void MatchPopulationBootstrap::HandleAuthority(const Networking::NetworkBotAuthorityEvent* authority) {
  authorityPlayerId = authority ? authority->playerId : std::string();
  TrySpawn();
}

void MatchPopulationBootstrap::TrySpawn() {
  if (spawned || engine::IsBlank(authorityPlayerId) || !Backend::SupabaseSession::IsSignedIn()) return;
  if (authorityPlayerId != Backend::SupabaseSession::UserId()) return;
  // Set before spawning begins, so a repeated decision stops at the first check in this method.
  spawned = true;
  BeginSpawning(std::max(Backend::MatchRoomState::MemberCount(), 1));
}

void MatchPopulationBootstrap::BeginSpawning(int humans) {
  Bots::BotSpawner* spawner = botSpawner.get();
  if (!spawner) return;
  // The ring comes before the first batch, so that the first bots already have its points.
  LayOutSpawnRing();
  spawner->RemoveDestroyedBots();
  spawnHumans = humans;
  // A target of 32 with 3 humans needs 29 bots; more humans than the target gives 0 rather than a
  // negative number.
  botsNeeded = std::max(spawner->EffectiveTargetPopulation() - std::max(humans, 0), 0);
  spawning = true;
  SpawnBatch();
}

void MatchPopulationBootstrap::SpawnBatch() {
  Bots::BotSpawner* spawner = botSpawner.get();
  if (!spawner) {
    spawning = false;
    return;
  }
  const int perFrame = std::max(fallbackBotsPerFrame, 1);
  for (int count = 0; count < perFrame; ++count) {
    // A failed spawn ends the filling for good, and the log line below then reports the smaller
    // count actually reached.
    if (spawner->SpawnedCount() >= botsNeeded || !spawner->TrySpawnOne()) {
      spawning = false;
      break;
    }
  }
  if (spawning && spawner->SpawnedCount() < botsNeeded) return;
  spawning = false;
  char line[256];
  std::snprintf(line, sizeof line,
                "ZOR Bots: this client is bot authority; population ready for %d human player(s), %d bot(s), target "
                "%d total actors.",
                spawnHumans, spawner->SpawnedCount(), spawner->EffectiveTargetPopulation());
  engine::Log::Info(line, this);
}

void MatchPopulationBootstrap::LayOutSpawnRing() {
  Bots::BotSpawner* spawner = botSpawner.get();
  MatchParticipant* local = nullptr;
  for (MatchParticipant* participant : engine::FindObjectsOfType<MatchParticipant>())
    if (participant->IsLocalPlayer()) {
      local = participant;
      break;
    }
  // Without a local player there is no centre for the ring, so the spawner keeps the points it
  // already has.
  if (!spawner || !local) return;
  const engine::Vector3 player = local->transform()->position();
  const int n = std::max(4, spawner->EffectiveTargetPopulation());
  engine::GameObject* ring = FindActive(kRingObjectName);
  if (!ring) {
    ring = engine::GameObject::Create(kRingObjectName);
    ring->transform()->SetPosition(player);
  }
  std::vector<engine::Ref<engine::Transform>> points;
  points.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "BotSpawn_%02d", i);
    // Points are reused by name, so laying out the ring again moves them instead of adding
    // duplicates.
    engine::Transform* point = ring->transform()->Find(name);
    if (!point) point = engine::GameObject::Create(name, ring->transform())->transform();
    const double theta = static_cast<double>(i) / n * 2.0 * std::numbers::pi;
    // Distances cycle through 34, 42 and 50. With n = 32, point 8 sits at a quarter turn and
    // distance 50, so it is offset by about 0 on x and 50 on z.
    const float d = 34.0f + 8.0f * static_cast<float>(i % 3);
    const engine::Vector3 at{player.x + d * static_cast<float>(std::cos(theta)), std::max(player.y, 1.0f),
                             player.z + d * static_cast<float>(std::sin(theta))};
    point->SetPosition(at);
    const engine::Vector3 look = player - at;
    point->SetRotation(engine::Quaternion::LookRotation(look.magnitude() < 0.00001f ? engine::Vector3{} : look));
    points.emplace_back(point);
  }
  spawner->ConfigureSpawnPoints(std::move(points));
}

void MatchPopulationBootstrap::OnDestroy() {
  // The reference yields null when the transport is already gone, and then there is nothing to
  // unsubscribe from.
  if (Networking::INetworkTransport* relay = transport.get()) relay->RemoveBotAuthorityReceived(authorityToken);
}

}  // namespace Zor::BattleRoyale
