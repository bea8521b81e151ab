#include "networking/NetworkSessionManager.h"

#include <string>
#include <vector>

#include "backend/MatchRoomState.h"
#include "backend/SupabaseSession.h"
#include "bots/BotSpawner.h"
#include "engine/math/Mathf.h"
#include "engine/text/Text.h"
#include "match/MatchManager.h"
#include "match/MatchParticipant.h"
#include "networking/CloudflareWebSocketTransport.h"

namespace Zor::Networking {

namespace {
constexpr const char* kOfflineSpawnerName = "RuntimeOfflineBotSpawner";
constexpr const char* kOfflineSpawnName = "RuntimeOfflineBotSpawn";
}  // namespace

void NetworkSessionManager::ConfigureRuntime(engine::Component* transportSource, engine::Transform* player,
                                             const engine::TemplateRef& remoteTemplate) {
  if (transportSource) transportBehaviour = transportSource;
  if (player) localPlayer = player;
  if (remoteTemplate) remotePlayerTemplate = remoteTemplate;
  Wire();
  TryStartOnlineSession();
}

void NetworkSessionManager::RetryStartOnlineSession() {
  Wire();
  TryStartOnlineSession();
}

void NetworkSessionManager::FallbackOffline(std::string_view reason) {
  Wire();
  FallBackToOffline(engine::IsBlank(reason) ? kDefaultFallbackReason : reason);
}

void NetworkSessionManager::Awake() { Wire(); }

void NetworkSessionManager::Start() { TryStartOnlineSession(); }

void NetworkSessionManager::Wire() {
  if (auto* own = dynamic_cast<INetworkTransport*>(transportBehaviour.get())) {
    transport = own;
  } else if (auto* found = engine::FindObjectOfType<INetworkTransport>()) {
    transport = found;
    transportBehaviour = dynamic_cast<engine::Component*>(found);
  }
  if (!localPlayer) {
    for (auto* participant : engine::FindObjectsOfType<BattleRoyale::MatchParticipant>()) {
      if (participant->IsLocalPlayer()) {
        localPlayer = participant->transform();
        break;
      }
    }
  }
}

void NetworkSessionManager::ResetReconnectState() {
  reconnecting = false;
  reconnectAttempts = 0;
  disconnectObservedAt = -1.0f;
  nextReconnectAt = -1.0f;
}

void NetworkSessionManager::TryStartOnlineSession() {
  if (started || fellBackOffline) return;
  INetworkTransport* relay = transport.get();
  if (!relay) {
    engine::Log::Error("ZOR Network: no INetworkTransport found in Match scene.", this);
    return;
  }
  if (!localPlayer) {
    engine::Log::Error("ZOR Network: no local MatchParticipant found in Match scene.", this);
    return;
  }
  if (!Backend::SupabaseSession::IsSignedIn()) {
    engine::Log::Warning("ZOR Network: Supabase session is not signed in; online session will not start.", this);
    return;
  }
  if (!Backend::MatchRoomState::HasMatch()) {
    engine::Log::Warning("ZOR Network: no active MatchRoomState; online session will not start.", this);
    return;
  }
  if (auto* cloudflare = dynamic_cast<CloudflareWebSocketTransport*>(relay); cloudflare && !cloudflare->IsConfigured()) {
    engine::Log::Info("ZOR Network: waiting for Cloudflare relay runtime configuration.", this);
    return;
  }
  if (!remotePlayerTemplate) {
    engine::Log::Error("ZOR Network: the production remote player template is required; online session will not start.",
                       this);
    return;
  }
  snapshotMotionInitialized = false;
  lastSnapshotSampleTime = -1.0f;
  ResetReconnectState();
  started = true;
  connectionObserved = false;
  connectStartedAt = engine::Time::unscaledTime();
  relay->Connect(Backend::MatchRoomState::MatchId(), Backend::SupabaseSession::UserId());
}

void NetworkSessionManager::FallBackToOffline(std::string_view reason) {
  if (fellBackOffline) return;
  started = false;
  fellBackOffline = true;
  ResetReconnectState();
  if (INetworkTransport* relay = transport.get()) relay->Disconnect();
  if (auto room = Backend::MatchRoomState::Instance()) room->Clear();
  EnsureOfflineOpponent();
  engine::Ref<BattleRoyale::MatchManager> manager = BattleRoyale::MatchManager::Instance();
  BattleRoyale::MatchManager* match = manager ? manager.get() : engine::FindObjectOfType<BattleRoyale::MatchManager>();
  if (match) match->SetNetworkAuthoritative(false);
  engine::Log::Warning("ZOR Network: " + std::string(reason) + "; continuing as an offline playable match.", this);
}

void NetworkSessionManager::EnsureOfflineOpponent() {
  engine::Transform* player = localPlayer.get();
  if (!player) return;
  for (auto* participant : engine::FindObjectsOfType<BattleRoyale::MatchParticipant>())
    if (participant->IsBot()) return;

  engine::GameObject* spawnerObject = engine::GameObject::Find(kOfflineSpawnerName);
  if (!spawnerObject) spawnerObject = engine::GameObject::Create(kOfflineSpawnerName);
  auto* spawner = spawnerObject->GetComponent<Bots::BotSpawner>();
  if (!spawner) spawner = spawnerObject->AddComponent<Bots::BotSpawner>().get();
  engine::GameObject* spawn = engine::GameObject::Find(kOfflineSpawnName);
  if (!spawn) spawn = engine::GameObject::Create(kOfflineSpawnName);
  const engine::Vector3 at = player->position();
  spawn->transform()->SetPosition({at.x + 18.0f, engine::Mathf::Max(at.y, 1.0f), at.z + 22.0f});
  spawner->ConfigureSpawnPoints({engine::Ref<engine::Transform>(spawn->transform())});
  spawner->TrySpawnOne();
}

}  // namespace Zor::Networking
