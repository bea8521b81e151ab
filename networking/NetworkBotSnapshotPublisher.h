#pragma once
// NetworkBotSnapshotPublisher: on the client the relay names bot authority, numbers the match's bots by instance id
// ("bot:001", ...), publishes a snapshot of each ten times a second, turns the bots' hits on networked players into
// bot damage records (clamped to 35; a hit on this client's own player is applied here too, the relay does not route
// it back) and applies to its bots the damage other clients report against them (clamped to 35). On every other
// client it stays passive. Main thread only.
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "bots/BotCombat.h"
#include "bots/ProductionBotAgent.h"
#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"
#include "match/MatchParticipant.h"
#include "networking/INetworkTransport.h"
#include "networking/NetworkBotAuthorityEvent.h"
#include "networking/NetworkCombatStamp.h"
#include "networking/NetworkDamageEvent.h"

namespace Zor::Networking {

class NetworkBotSnapshotPublisher : public engine::Behaviour {
  ZOR_COMPONENT(NetworkBotSnapshotPublisher)
 public:
  static constexpr const char* kObjectName = "NetworkBotSnapshotPublisher";
  /// Largest damage of one bot hit, sent or received.
  static constexpr float kMaxBotDamage = 35.0f;
  /// Largest reported bot speed, m/s.
  static constexpr float kMaxBotSpeed = 45.0f;

  /// Last sent position of one bot (unscaled seconds).
  struct MotionSample {
    engine::Vector3 Position;
    float Time = 0.0f;
  };

  /// "bot:" and the number with at least three digits.
  static std::string BotId(int number);

  /// The last bot-authority record named the signed-in user.
  bool IsAuthority() const { return isAuthority; }
  /// Hits of this authority's bots on its own player, applied here (the relay does not route them back).
  struct OwnPlayerHits {
    int count = 0;
    float damage = 0.0f;
  };
  /// Those hits of this match, by bot id.
  const std::map<std::string, OwnPlayerHits>& OwnPlayerHitsByBot() const { return ownPlayerHits; }
  /// The numbered bot list (position + 1 is the number).
  const std::vector<engine::Ref<BattleRoyale::MatchParticipant>>& Bots() const { return bots; }

  /// One bot-authority record (null: none).
  void HandleAuthority(const NetworkBotAuthorityEvent* authority);
  /// One relayed damage record; only those addressed to a bot of this authority act.
  void HandleDamage(const NetworkDamageEvent& damage);

  /// Binds while unbound; sends a cycle when due.
  void Update() override;
  /// Detaches from the bots and the transport.
  void OnDestroy() override;

  float sendRate = 10.0f;                  ///< snapshots a second per bot; at least 2 in use
  float botRegistryRefreshSeconds = 0.5f;  ///< bot list refresh interval; at least 0.1 in use

  ZOR_FIELDS(sendRate, botRegistryRefreshSeconds)

 private:
  void TryBind();
  void UnbindTransport();
  void RefreshBots(bool force);
  void DetachBots();
  void SubscribeHits(BattleRoyale::MatchParticipant& bot, const std::string& id);
  void SendCycle(float now);
  void SendBotDamage(const std::string& botId, const std::string& victimId, float damage,
                     const engine::Vector3& point);
  void OnCombatHit(Bots::BotCombat* combat, std::string victim, float damage, engine::Vector3 point);
  void OnAgentHit(Bots::ProductionBotAgent* agent, std::string victim, float damage, engine::Vector3 point);

  engine::Ref<INetworkTransport> transport;
  engine::EventToken authorityToken{};
  engine::EventToken damageToken{};
  bool isAuthority = false;
  std::map<std::string, OwnPlayerHits> ownPlayerHits;
  float nextSend = 0.0f;
  float nextBotRegistryRefresh = 0.0f;
  std::vector<engine::Ref<BattleRoyale::MatchParticipant>> bots;
  std::unordered_map<Bots::BotCombat*, std::pair<engine::Ref<Bots::BotCombat>, std::string>> botCombatIds;
  std::unordered_map<Bots::ProductionBotAgent*,
                     std::pair<engine::Ref<Bots::ProductionBotAgent>, std::string>>
      productionAgentIds;
  std::unordered_map<const BattleRoyale::MatchParticipant*, MotionSample> botMotion;
  NetworkCombatStamp stamps;
};

}  // namespace Zor::Networking
