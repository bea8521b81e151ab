#pragma once
// MatchPopulationBootstrap: the bot population of an online match. Bots are spawned only by the client the relay
// names bot authority (others see them through the relay's bot snapshots): once that decision names this client, it
// fills the match up to the bot spawner's target with the room's humans counted, two bots a frame, on a ring of spawn
// points round the local player. It waits at most authorityWaitSeconds of real time for the transport and the
// decision (a later decision still spawns), and spawns at most once per match. In an offline scene an authored
// bootstrap fills to the target at once. Main thread only.
#include <string>

#include "bots/BotSpawner.h"
#include "engine/core/Engine.h"
#include "networking/INetworkTransport.h"
#include "networking/NetworkBotAuthorityEvent.h"

namespace Zor::BattleRoyale {

class MatchPopulationBootstrap : public engine::Behaviour {
  ZOR_COMPONENT(MatchPopulationBootstrap)
 public:
  static constexpr const char* kObjectName = "MatchPopulationBootstrap";
  static constexpr const char* kSpawnerObjectName = "RuntimeOnlineBotSpawner";
  static constexpr const char* kRingObjectName = "RuntimeOnlineBotSpawnRing";

  /// False unless the active scene is "Match" (ignoring case), the session is signed in and the room holds a match;
  /// otherwise makes sure a bootstrap exists (with the scene's spawner, or a new "RuntimeOnlineBotSpawner") and
  /// returns true.
  static bool EnsureInstalled();

  /// One bot-authority record (null: none); spawns when it names the signed-in user.
  void HandleAuthority(const Networking::NetworkBotAuthorityEvent* authority);
  /// The population has been (or is being) spawned.
  bool Spawned() const { return spawned; }

  /// Runs the authority wait and the spawning, one step a frame.
  void Update() override;
  /// Stops listening.
  void OnDestroy() override;

  engine::Ref<Bots::BotSpawner> botSpawner;
  int fallbackHumanPlayers = 1;       ///< humans assumed in an offline scene, at least 1
  float authorityWaitSeconds = 12.0f; ///< real seconds to look for the transport and the decision, at least 1
  int fallbackBotsPerFrame = 2;       ///< bots spawned a frame, at least 1

  ZOR_FIELDS(botSpawner, fallbackHumanPlayers, authorityWaitSeconds, fallbackBotsPerFrame)

 private:
  enum class Stage { Start, FindTransport, WaitAuthority, Done };

  void StepWait();
  void TrySpawn();
  void BeginSpawning(int humans);
  void SpawnBatch();
  void LayOutSpawnRing();

  Stage stage = Stage::Start;
  double deadline = 0.0;
  engine::Ref<Networking::INetworkTransport> transport;
  engine::EventToken authorityToken{};
  std::string authorityPlayerId;
  bool spawned = false;
  bool spawning = false;
  int spawnHumans = 1;
  int botsNeeded = 0;
};

}  // namespace Zor::BattleRoyale
