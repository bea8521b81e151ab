/*
 * Wires the active match scene for online play once its preconditions hold. It finds or creates
 * the transport and the session manager, then gives the session the local player's transform and
 * the remote player template. ConfigureRuntime comes before either branch that can start the
 * session. In normal play the address is read by the config object's coroutine; in local test mode
 * it comes from the environment or the default, and the session is started within the same call.
 */
#include "networking/MatchNetworkRuntimeInstaller.h"

#include <string>

#include "backend/MatchRoomState.h"
#include "backend/SupabaseSession.h"
#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/os/Environment.h"
#include "engine/text/Text.h"
#include "networking/CloudflareWebSocketTransport.h"
#include "networking/MatchNetworkRuntimeConfigBootstrap.h"
#include "networking/NetworkSessionManager.h"

namespace Zor::Networking {

namespace {

/// The first component of type T in the scene, else a new object `name` carrying one.
template <class T>
T* FindOrCreate(std::string_view name) {
  // The match is by type alone; the name matters only when a new object is made.
  if (auto* existing = engine::FindObjectOfType<T>()) return existing;
  return engine::GameObject::Create(std::string(name))->AddComponent<T>().get();
}

}  // namespace

BattleRoyale::MatchParticipant* MatchNetworkRuntimeInstaller::FindLocalParticipant() {
  for (auto* participant : engine::FindObjectsOfType<BattleRoyale::MatchParticipant>())
    if (participant->IsLocalPlayer()) return participant;
  return nullptr;
}

bool MatchNetworkRuntimeInstaller::EnsureInstalled() {
  const engine::Scene scene = engine::SceneManager::GetActiveScene();
  // Case is ignored, so a scene named "match" passes too.
  if (!scene.isValid() || !engine::EqualsIgnoreCase(scene.name(), "Match")) return false;
  if (!Backend::SupabaseSession::IsSignedIn() || !Backend::MatchRoomState::HasMatch()) return false;

  BattleRoyale::MatchParticipant* local = FindLocalParticipant();
  // This check precedes the first FindOrCreate, so an early call leaves no objects behind.
  if (!local) {
    engine::Log::Warning(
        "ZOR Network installer: local MatchParticipant is not ready yet; install will retry after match assembly.");
    return false;
  }
  auto* transport = FindOrCreate<CloudflareWebSocketTransport>(kTransportObjectName);
  auto* session = FindOrCreate<NetworkSessionManager>(kSessionObjectName);
  const engine::TemplateRef remoteTemplate = engine::Resources::LoadTemplate(kRemotePlayerPath);
  // The transport and session exist by now and stay in the scene; a later call finds them by type.
  if (!remoteTemplate) {
    engine::Log::Error("ZOR Network installer: the production remote player template is missing at resource path \"" +
                       std::string(kRemotePlayerPath) + "\".");
    return false;
  }
  session->ConfigureRuntime(transport, local->transform(), remoteTemplate);

  if (!CloudflareWebSocketTransport::IsStage5LocalTest()) {
    auto* config = FindOrCreate<MatchNetworkRuntimeConfigBootstrap>(kConfigObjectName);
    config->Configure(transport, session);
    // Means the read was requested or already running, not that an address was accepted; the
    // session can still fall back offline.
    return true;
  }
  const std::string url = engine::Environment::GetOr(kLocalRelayVariable, kDefaultLocalRelayUrl);
  if (transport->ConfigureRelayBaseUrl(url)) {
    session->RetryStartOnlineSession();
    return true;
  }
  engine::Log::Error("QAM Stage5: local test relay configuration failed.");
  return false;
}

void MatchNetworkRuntimeInstaller::InstallAfterSceneLoad() { EnsureInstalled(); }

}  // namespace Zor::Networking
