#include "content/NetworkContent.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/physics/CapsuleCollider.h"
#include "networking/RemotePlayerProxy.h"

namespace Zor::Content {

void RegisterNetworkContent() {
  engine::Resources::RegisterTemplate(std::string(kRemotePlayerPath), [] {
    auto* root = engine::GameObject::Create("RemotePlayer");
    root->AddComponent<Networking::RemotePlayerProxy>();
    auto capsule = root->AddComponent<engine::CapsuleCollider>();
    capsule->SetHeight(2.0f);
    capsule->SetCenter({0.0f, 1.0f, 0.0f});
    return root;
  });
}

}  // namespace Zor::Content
