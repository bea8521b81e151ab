#include "content/Content.h"

#include "content/BotContent.h"
#include "content/LootContent.h"
#include "content/Scenes.h"

namespace Zor::Content {

void RegisterAll() {
  RegisterScenes();
  RegisterBotContent();
  RegisterLootContent();
}

}  // namespace Zor::Content
