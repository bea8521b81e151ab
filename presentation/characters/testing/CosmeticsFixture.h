#pragma once
// Fixture of the cosmetics panels: the real game API in process (GameApiFixture), the cosmetics client on a backend
// object, the starter catalog stand-in plus two items beyond it ("head_gold", granted on the server in some tests,
// and "default_cap"), and the content's modular character (an anchor per slot, a renderer per body region).
#include <string>

#include "backend/QamGameSession.h"
#include "backend/SupabaseCosmeticsClient.h"
#include "backend/testing/GameApiFixture.h"
#include "content/CharacterContent.h"
#include "engine/core/Resources.h"
#include "presentation/characters/CosmeticCatalog.h"
#include "presentation/characters/ModularCharacterCosmetics.h"

namespace Zor::Presentation::Testing {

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
    character = Content::AddModularBody(nullptr);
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
