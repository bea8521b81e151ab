/*
 * Answers what cosmetic items a player owns and wears, and stores changes to both. The starter
 * catalogue lives in code and belongs to every account without a database row; owned_items holds
 * only what Grant added, and loadouts holds one row per player. SaveEquipped checks a whole
 * loadout against both sources before writing it, then returns what Equipped reads back. The order
 * of StarterCatalog::Slots() ties the code to the SQL: column lists and parameters must follow it.
 */
#include "backend/service/CosmeticsService.h"

#include "backend/service/ApiError.h"
#include "backend/service/Clock.h"
#include "backend/service/Database.h"
#include "backend/service/RequestBody.h"
#include "backend/service/StarterCatalog.h"
#include "backend/service/Text.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace Zor::Backend::Service {

namespace {

std::string KeyOf(std::string_view slot) { return fmt::format("{}_item_id", slot); }

} // namespace

CosmeticsService::CosmeticsService(Database& db, const Clock& clock) : db_(db), clock_(clock) {}

nlohmann::json CosmeticsService::Owned(const std::string& userId)
{
    nlohmann::json items = nlohmann::json::array();
    for (const auto& item : StarterCatalog::Items()) {
        items.push_back(item.id);
    }
    // Sorted by grant time, with the id settling ties, so that the list keeps the same order
    // between calls.
    for (const auto& row :
         db_.Query("SELECT item_id FROM owned_items WHERE user_id = ? ORDER BY granted_at, item_id", {userId})) {
        // A granted id that is also in the starter catalogue is already listed above; skipping it
        // keeps the ids unique.
        if (!StarterCatalog::SlotOf(row.Text(0))) {
            items.push_back(row.Text(0));
        }
    }
    return {{"items", std::move(items)}};
}

nlohmann::json CosmeticsService::Equipped(const std::string& userId)
{
    // Column i is read below as slot i, so this list must keep the order of
    // StarterCatalog::Slots(). A new slot needs a column here and in SaveEquipped.
    const auto rows = db_.Query("SELECT head_item_id, face_item_id, torso_item_id, legs_item_id, backpack_item_id, "
                                "parachute_item_id FROM loadouts WHERE user_id = ?",
                                {userId});
    if (rows.empty()) {
        return nlohmann::json::object();
    }
    nlohmann::json loadout = nlohmann::json::object();
    for (std::size_t i = 0; i < StarterCatalog::Slots().size(); ++i) {
        loadout[KeyOf(StarterCatalog::Slots()[i])] = rows.front().Text(i);
    }
    return {{"loadout", std::move(loadout)}};
}

nlohmann::json CosmeticsService::SaveEquipped(const std::string& userId, const RequestBody& body)
{
    DbParams params;
    // The ownership checks and the write share one transaction, so the items can't change in
    // between. A throw on any slot leaves the stored loadout as it was.
    db_.Transaction([&] {
        for (const auto slot : StarterCatalog::Slots()) {
            const std::string key = KeyOf(slot);
            std::string item = Text::Trim(body.String(key).value_or(""));
            if (item.empty()) {
                item = StarterCatalog::DefaultFor(slot);
            }
            // A starter item counts only in its own slot: a torso id sent for the head falls
            // through to the owned_items check.
            bool owned = StarterCatalog::SlotOf(item) == slot;
            if (!owned && Text::IsPlainId(item, 1, 64)) {
                // The slot is part of the condition, so an item granted for the head is not
                // accepted for the face.
                owned = !db_.Query("SELECT 1 FROM owned_items WHERE user_id = ? AND item_id = ? AND slot = ?",
                                   {userId, item, std::string(slot)})
                             .empty();
            }
            if (!owned) {
                throw ApiError(400, "invalid_item", fmt::format("'{}' is not an owned {} item.", key, slot));
            }
            params.emplace_back(item);
        }
        // The loop has added one value per slot; the user id goes in front and the time at the
        // end, giving the 1 + 6 + 1 values that the eight placeholders expect.
        params.insert(params.begin(), userId);
        params.emplace_back(clock_.NowMs());
        db_.Execute("INSERT INTO loadouts (user_id, head_item_id, face_item_id, torso_item_id, legs_item_id, "
                    "backpack_item_id, parachute_item_id, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?) "
                    "ON CONFLICT (user_id) DO UPDATE SET head_item_id = excluded.head_item_id, "
                    "face_item_id = excluded.face_item_id, torso_item_id = excluded.torso_item_id, "
                    "legs_item_id = excluded.legs_item_id, backpack_item_id = excluded.backpack_item_id, "
                    "parachute_item_id = excluded.parachute_item_id, updated_at = excluded.updated_at",
                    params);
    });
    return Equipped(userId);
}

void CosmeticsService::Grant(const std::string& userId, std::string_view itemId, std::string_view slot)
{
    // Granting an item again only updates its slot. granted_at keeps the first time, so the item
    // doesn't move in the Owned list.
    db_.Execute("INSERT INTO owned_items (user_id, item_id, slot, granted_at) VALUES (?, ?, ?, ?) "
                "ON CONFLICT (user_id, item_id) DO UPDATE SET slot = excluded.slot",
                {userId, std::string(itemId), std::string(slot), clock_.NowMs()});
}

} // namespace Zor::Backend::Service
