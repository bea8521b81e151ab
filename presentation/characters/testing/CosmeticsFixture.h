#pragma once
// Fixture of the cosmetics panels: the real game API in process (GameApiFixture), the cosmetics client on a backend
// object, the starter catalog stand-in plus two items beyond it ("head_gold", granted on the server in some tests,
// and "default_cap"), and a modular character with an anchor per slot and a renderer per body region.
#include <string>

#include "backend/QamGameSession.h"
#include "backend/SupabaseCosmeticsClient.h"
#include "backend/testing/GameApiFixture.h"
#include "content/CharacterContent.h"
#include "engine/core/Resources.h"
#include "engine/physics/PrimitiveType.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderPrimitives.h"
#include "presentation/characters/CosmeticCatalog.h"
#include "presentation/characters/ModularCharacterCosmetics.h"

namespace Zor::Presentation::Testing {

/// A modular character "Body" with an anchor per slot and a renderer per body region.
inline ModularCharacterCosmetics* MakeModularCharacter(const std::string& name = "Body", engine::Transform* parent = nullptr) {
  auto* body = engine::GameObject::Create(name, parent);
  auto* cosmetics = body->AddComponent<ModularCharacterCosmetics>().get();
  for (CosmeticSlot slot : kCosmeticSlots) {
    auto* anchor = engine::GameObject::Create("Anchor_" + std::to_string(static_cast<int>(slot)), body->transform());
    cosmetics->anchors.push_back({slot, anchor->transform()});
  }
  for (BodyRegionMask region : {BodyRegionMask::Head, BodyRegionMask::Hair, BodyRegionMask::Torso, BodyRegionMask::Arms,
                                BodyRegionMask::Legs}) {
    auto* part = engine::GameObject::Create("Region_" + std::to_string(static_cast<int>(region)), body->transform());
    cosmetics->bodyRegions.push_back({region, engine::RenderPrimitives::AddRenderer(part, engine::PrimitiveType::Cube)});
  }
  return cosmetics;
}

/// The id worn in a slot ("" when empty).
inline std::string Worn(const ModularCharacterCosmetics* character, CosmeticSlot slot) {
  auto definition = character->EquippedDefinition(slot);
  return definition ? definition->itemId : std::string();
}

class CosmeticsFixture : public Backend::Testing::GameApiFixture {
 protected:
  void SetUp() override {
    GameApiFixture::SetUp();
    Content::RegisterCharacterContent();
    client = engine::GameObject::Create("LobbyBackendRuntime")->AddComponent<Backend::SupabaseCosmeticsClient>().get();
    catalog = Content::BuildStarterCosmeticCatalog();
    for (const char* id : {"head_gold", "default_cap"}) {
      auto item = std::make_shared<CosmeticItemDefinition>();
      item->itemId = id;
      item->slot = CosmeticSlot::Head;
      item->itemTemplate = engine::Resources::LoadTemplate(std::string(Content::kCosmeticModelPrefix) + "head_sand");
      catalog->items.push_back(item);
    }
    character = MakeModularCharacter();
  }
  /// Signs a new player in on the game API.
  Backend::Service::Testing::TestPlayer SignIn() {
    auto player = api->NewPlayer();
    Backend::QamApiUser user;
    user.id = player.userId;
    user.username = player.username;
    Backend::QamGameSession::Save(player.token, user);
    return player;
  }
  /// Runs frames until the task has finished.
  void Finish(engine::Task<void>& task, engine::Component* owner) {
    task.Start(owner);
    ASSERT_TRUE(RunUntil([&] { return task.IsCompleted(); }, 15.0));
    ASSERT_FALSE(task.IsFaulted()) << "the operation reports its failure itself";
  }
  Backend::SupabaseCosmeticsClient* client = nullptr;
  std::shared_ptr<CosmeticCatalog> catalog;
  ModularCharacterCosmetics* character = nullptr;
};

}  // namespace Zor::Presentation::Testing
