#include "content/NetworkContent.h"

#include <string>

#include "backend/SupabaseCosmeticsClient.h"
#include "content/CharacterContent.h"
#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/physics/CapsuleCollider.h"
#include "networking/CloudflareWebSocketTransport.h"
#include "networking/MatchNetworkRuntimeInstaller.h"
#include "networking/NetworkAppearanceSync.h"
#include "networking/RemotePlayerProxy.h"
#include "presentation/characters/CosmeticCatalog.h"

namespace Zor::Content {

void RegisterNetworkContent() {
  engine::Resources::RegisterTemplate(std::string(kRemotePlayerPath), [] {
    auto* root = engine::GameObject::Create("RemotePlayer");
    root->AddComponent<Networking::RemotePlayerProxy>();
    auto capsule = root->AddComponent<engine::CapsuleCollider>();
    capsule->SetHeight(2.0f);
    capsule->SetCenter({0.0f, 1.0f, 0.0f});
    AddModularBody(root->transform());
    return root;
  });
}

void AddMatchNetworkObjects() {
  auto* transportObject =
      engine::GameObject::Create(std::string(Networking::MatchNetworkRuntimeInstaller::kTransportObjectName));
  auto transport = transportObject->AddComponent<Networking::CloudflareWebSocketTransport>();
  auto* syncObject = engine::GameObject::Create("NetworkAppearanceSync");
  auto cosmetics = syncObject->AddComponent<Backend::SupabaseCosmeticsClient>();
  auto sync = syncObject->AddComponent<Networking::NetworkAppearanceSync>();
  sync->transportBehaviour = transport.get();
  sync->cosmeticsBackend = cosmetics;
  sync->catalog = engine::Resources::Load<Presentation::CosmeticCatalog>(kStarterCosmeticCatalogPath);
}

}  // namespace Zor::Content
