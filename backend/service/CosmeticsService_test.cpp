/*
 * Drives the cosmetics endpoints through the API harness, as a signed-in player would, and calls
 * Grant directly on the service because items are granted on the server. Each test builds its own
 * harness and player. The tests cover the owned list, then saving a loadout: what is accepted,
 * what is refused without a change to the database, and what blank slots become.
 */
#include "backend/service/CosmeticsService.h"

#include "backend/service/GameApi.h"
#include "backend/service/StarterCatalog.h"
#include "backend/service/testing/ApiTestHarness.h"

#include <gtest/gtest.h>

namespace Zor::Backend::Service {
namespace {

using Testing::ApiTestHarness;
using Testing::TestPlayer;

// Builds a full request body that doubles as the expected reply. Only head and face vary; the
// other four are starter items valid in their slots, so a refusal can only come from the two
// arguments.
nlohmann::json Loadout(const std::string& head, const std::string& face = "face_none")
{
    return {{"head_item_id", head},          {"face_item_id", face},
            {"torso_item_id", "torso_sand"}, {"legs_item_id", "legs_default"},
            {"backpack_item_id", "backpack_rescue"}, {"parachute_item_id", "parachute_night"}};
}

TEST(CosmeticsServiceTest, EveryAccountOwnsTheStarterCatalogue)
{
    ApiTestHarness api;
    const TestPlayer player = api.NewPlayer();
    const auto owned = api.Get("/cosmetics/owned", player.token).body["items"];
    // Nothing has been granted yet, so the count is the size of the starter catalogue and has to
    // change along with it.
    ASSERT_EQ(owned.size(), 18u);
    for (const char* id : {"head_default", "face_none", "torso_default", "legs_default", "backpack_default",
                           "parachute_default", "backpack_rescue", "parachute_night"}) {
        EXPECT_NE(std::find(owned.begin(), owned.end(), id), owned.end()) << id;
    }
    api.Host().Api().Cosmetics().Grant(player.userId, "head_gold", "head");
    const auto more = api.Get("/cosmetics/owned", player.token).body["items"];
    EXPECT_EQ(more.size(), 19u);
    // Granted items follow the starter ids, so the new one is last.
    EXPECT_EQ(more.back(), "head_gold");
}

TEST(CosmeticsServiceTest, LoadoutIsCheckedSlotBySlot)
{
    ApiTestHarness api;
    const TestPlayer player = api.NewPlayer();
    EXPECT_FALSE(api.Get("/cosmetics/equipped", player.token).body.contains("loadout"));

    ASSERT_EQ(api.Post("/cosmetics/equipped", Loadout("head_night", "face_amber"), player.token).status, 200);
    EXPECT_EQ(api.Get("/cosmetics/equipped", player.token).body["loadout"], Loadout("head_night", "face_amber"));

    const std::string before = api.DumpDatabase();
    // Not owned, another slot's item, and text that is no item id at all.
    for (const std::string bad : {"head_gold", "face_amber", "torso_sand", "x' OR '1'='1"}) {
        const auto refused = api.Post("/cosmetics/equipped", Loadout(bad), player.token);
        EXPECT_EQ(refused.status, 400) << bad;
        EXPECT_EQ(refused.body["error"], "invalid_item") << bad;
    }
    // The whole dump is compared, so a refused save that wrote anything, even just updated_at,
    // would fail here.
    EXPECT_EQ(api.DumpDatabase(), before);

    // A server-owned item is accepted in its own slot only; blank slots take their default.
    api.Host().Api().Cosmetics().Grant(player.userId, "head_gold", "head");
    EXPECT_EQ(api.Post("/cosmetics/equipped", Loadout("head_gold"), player.token).status, 200);
    // The head is valid in this request, so the refusal comes from the granted head item being
    // sent as the face.
    EXPECT_EQ(api.Post("/cosmetics/equipped", Loadout("head_default", "head_gold"), player.token).status, 400);
    // Sends one slot blank and leaves five out; both forms must give the default item, replacing
    // the loadout saved before.
    const auto blank = api.Post("/cosmetics/equipped", {{"head_item_id", ""}}, player.token);
    ASSERT_EQ(blank.status, 200);
    for (const auto slot : StarterCatalog::Slots()) {
        EXPECT_EQ(blank.body["loadout"][std::string(slot) + "_item_id"], StarterCatalog::DefaultFor(slot));
    }
}

} // namespace
} // namespace Zor::Backend::Service
