/*
 * Runs the registration step of each content area in turn, from scenes to the battlefield. The
 * painting and modelling stay in the areas' own files; a new area takes effect through this
 * function only once its call is added to the list.
 */
#include "content/Content.h"

#include "content/AudioContent.h"
#include "content/BotContent.h"
#include "content/CharacterContent.h"
#include "content/LanguageContent.h"
#include "content/LibraryWorldContent.h"
#include "content/LobbyContent.h"
#include "content/LobbyPreviewContent.h"
#include "content/LootContent.h"
#include "content/MatchContent.h"
#include "content/NetworkContent.h"
#include "content/ProductionModelContent.h"
#include "content/Scenes.h"
#include "content/SplashContent.h"
#include "content/TouchContent.h"
#include "content/UiSkinContent.h"
#include "content/VorudodoBattlefieldContent.h"
#include "content/WorldContent.h"

namespace Zor::Content {

void RegisterAll() {
  RegisterScenes();
  RegisterBotContent();
  RegisterLootContent();
  // Leaves out the world crate's path, which belongs to the loot content, so dropping either step
  // leaves a gap.
  RegisterLibraryWorldContent();
  RegisterNetworkContent();
  RegisterTouchContent();
  RegisterMatchContent();
  RegisterAudioContent();
  RegisterLanguageContent();
  RegisterCharacterContent();
  RegisterLobbyContent();
  RegisterLobbyPreviewContent();
  RegisterSplashContent();
  RegisterUiSkinContent();
  RegisterWorldContent();
  RegisterProductionModelContent();
  RegisterVorudodoBattlefieldContent();
}

}  // namespace Zor::Content
