/*
 * Answers what cosmetics a player owns and wears, and saves what they wear, by joining the game
 * API with the starter ids and the device copy. Without a game session the operations finish
 * locally. With one, each sends a single request and suspends until the transfer ends; the two
 * loads then parse the reply text. ToRow and FromRow translate between the loadout in memory and
 * the snake_case record on the wire.
 */
#include "backend/SupabaseCosmeticsClient.h"

#include "backend/QamGameSession.h"
#include "backend/QamJson.h"
#include "backend/QamReply.h"
#include "engine/text/Text.h"
#include "presentation/characters/StarterCosmeticCatalog.h"
#include "presentation/characters/StarterWardrobeRuntime.h"

namespace Zor::Backend {

using Presentation::CosmeticLoadout;
using Presentation::StarterWardrobeRuntime;

SupabaseCosmeticsClient::LoadoutRow SupabaseCosmeticsClient::ToRow(const CosmeticLoadout& loadout) {
  LoadoutRow row;
  row.head_item_id = loadout.headItemId;
  row.face_item_id = loadout.faceItemId;
  row.torso_item_id = loadout.torsoItemId;
  row.legs_item_id = loadout.legsItemId;
  row.backpack_item_id = loadout.backpackItemId;
  row.parachute_item_id = loadout.parachuteItemId;
  return row;
}

// A null id in the row overwrites the default that a new CosmeticLoadout holds, so a reply with
// just face_item_id gives a loadout whose other five ids are null.
CosmeticLoadout SupabaseCosmeticsClient::FromRow(const LoadoutRow& row) {
  CosmeticLoadout loadout;
  loadout.headItemId = row.head_item_id;
  loadout.faceItemId = row.face_item_id;
  loadout.torsoItemId = row.torso_item_id;
  loadout.legsItemId = row.legs_item_id;
  loadout.backpackItemId = row.backpack_item_id;
  loadout.parachuteItemId = row.parachute_item_id;
  return loadout;
}

engine::Task<std::set<std::string>> SupabaseCosmeticsClient::LoadOwnedAsync() {
  std::set<std::string> owned;
  const CosmeticLoadout defaults;
  for (const auto& id : {defaults.headItemId, defaults.faceItemId, defaults.torsoItemId, defaults.legsItemId,
                         defaults.backpackItemId, defaults.parachuteItemId}) {
    owned.insert(id.value_or(""));
  }
  for (auto& id : Presentation::StarterCosmeticCatalog::AllItemIds()) owned.insert(std::move(id));
  if (!QamGameSession::IsAuthenticated()) co_return owned;

  auto request = QamGameSession::Get("/cosmetics/owned");
  co_await QamReply::SendAsync(*request);
  const auto reply = QamJson::Read<OwnedResponse>(request->text()).record;
  // An unreadable reply or one without items is no failure: the starter ids gathered above are
  // returned alone.
  if (reply && reply->items) {
    for (const auto& id : *reply->items) {
      if (!engine::IsBlank(id)) owned.insert(id);
    }
  }
  co_return owned;
}

engine::Task<CosmeticLoadout> SupabaseCosmeticsClient::LoadEquippedAsync() {
  if (!QamGameSession::IsAuthenticated()) co_return StarterWardrobeRuntime::LoadLocal();

  auto request = QamGameSession::Get("/cosmetics/equipped");
  co_await QamReply::SendAsync(*request);
  const auto reply = QamJson::Read<LoadoutResponse>(request->text()).record;
  if (!reply || !reply->loadout) co_return StarterWardrobeRuntime::LoadLocal();
  CosmeticLoadout loadout = FromRow(*reply->loadout);
  // Reached only when the reply held a loadout, so an unusable reply cannot replace the device
  // copy.
  StarterWardrobeRuntime::SaveLocal(loadout);
  co_return loadout;
}

engine::Task<void> SupabaseCosmeticsClient::SaveEquippedAsync(std::optional<CosmeticLoadout> loadout) {
  if (!loadout) co_return;
  // Must stay ahead of the session check and the upload: a signed-out player's choice is kept
  // here, and a failing transfer leaves the coroutine before any later line runs.
  StarterWardrobeRuntime::SaveLocal(loadout);
  if (!QamGameSession::IsAuthenticated()) co_return;

  auto request = QamGameSession::JsonRequest("/cosmetics/equipped", "POST", QamJson::Write(ToRow(*loadout)));
  co_await QamReply::SendAsync(*request);
}

}  // namespace Zor::Backend
