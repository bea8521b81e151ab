#pragma once
// SupabaseCosmeticsClient: the client of the game API's cosmetics endpoints (owned items and the equipped loadout).
// It works signed out and offline: every player owns the starter items, and the equipped loadout is also kept on the
// device (StarterWardrobeRuntime). Every operation is a task that completes on the main thread; a failed transfer
// fails it with QamRequestError (the reply body, else the HTTP client's error text). The replies' ok and error
// members are not read.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Task.h"
#include "presentation/characters/CosmeticLoadout.h"

namespace Zor::Backend {

class SupabaseCosmeticsClient : public engine::Behaviour {
  ZOR_COMPONENT(SupabaseCosmeticsClient)
 public:
  /// Reply of GET "/cosmetics/owned".
  struct OwnedResponse {
    bool ok = false;                                 ///< not read
    std::optional<std::vector<std::string>> items;   ///< owned item ids
    std::string error;                               ///< not read
    ZOR_RECORD(ok, items, error)
  };
  /// The equipped loadout on the wire (save body, and the `loadout` of GET "/cosmetics/equipped").
  struct LoadoutRow {
    std::optional<std::string> head_item_id;
    std::optional<std::string> face_item_id;
    std::optional<std::string> torso_item_id;
    std::optional<std::string> legs_item_id;
    std::optional<std::string> backpack_item_id;
    std::optional<std::string> parachute_item_id;
    ZOR_RECORD(head_item_id, face_item_id, torso_item_id, legs_item_id, backpack_item_id, parachute_item_id)
  };
  /// Reply of GET "/cosmetics/equipped".
  struct LoadoutResponse {
    bool ok = false;                    ///< not read
    std::optional<LoadoutRow> loadout;  ///< none when the player never saved one
    std::string error;                  ///< not read
    ZOR_RECORD(ok, loadout, error)
  };

  /// The six starter ids, the starter catalog's ids and (with a game session) the server's non-blank owned ids.
  engine::Task<std::set<std::string>> LoadOwnedAsync();
  /// Signed out, or when the reply holds no loadout: the device copy. Otherwise the server's loadout, which is
  /// stored on the device first.
  engine::Task<Presentation::CosmeticLoadout> LoadEquippedAsync();
  /// Nothing for no loadout. Stores it on the device, then (with a game session) posts it; a failed upload fails the
  /// task and keeps the device copy.
  engine::Task<void> SaveEquippedAsync(std::optional<Presentation::CosmeticLoadout> loadout);

  static LoadoutRow ToRow(const Presentation::CosmeticLoadout& loadout);
  static Presentation::CosmeticLoadout FromRow(const LoadoutRow& row);
};

}  // namespace Zor::Backend
