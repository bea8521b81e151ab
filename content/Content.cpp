#include "content/Content.h"

#include "content/BotContent.h"
#include "content/CharacterContent.h"
#include "content/LootContent.h"
#include "content/MatchContent.h"
#include "content/Scenes.h"
#include "content/TouchContent.h"

namespace Zor::Content {

void RegisterAll() {
  RegisterScenes();
  RegisterBotContent();
  RegisterLootContent();
  RegisterTouchContent();
  RegisterMatchContent();
  RegisterCharacterContent();
}

}  // namespace Zor::Content
