/*
 * Holds the starter items and slots in constant tables and answers lookups by scanning them. Items
 * and Slots return references to static arrays, and the strings are literals, so what the methods
 * return stays valid for the whole run. DefaultFor relies on the order of the table, and unknown
 * input gives an empty result rather than an error.
 */
#include "backend/service/StarterCatalog.h"

namespace Zor::Backend::Service {

const std::array<StarterCatalog::Item, 18>& StarterCatalog::Items()
{
    // The first entry of a slot is its default, so "face" gives "face_none"; put new items after
    // it.
    static constexpr std::array<Item, 18> kItems = {{
        {"head_default", "head"},         {"head_sand", "head"},           {"head_night", "head"},
        {"face_none", "face"},            {"face_amber", "face"},          {"face_ice", "face"},
        {"torso_default", "torso"},       {"torso_sand", "torso"},         {"torso_night", "torso"},
        {"legs_default", "legs"},         {"legs_sand", "legs"},           {"legs_night", "legs"},
        {"backpack_default", "backpack"}, {"backpack_sand", "backpack"},   {"backpack_rescue", "backpack"},
        {"parachute_default", "parachute"}, {"parachute_sand", "parachute"}, {"parachute_night", "parachute"},
    }};
    return kItems;
}

const std::array<std::string_view, 6>& StarterCatalog::Slots()
{
    static constexpr std::array<std::string_view, 6> kSlots = {"head", "face", "torso", "legs", "backpack",
                                                               "parachute"};
    return kSlots;
}

std::string_view StarterCatalog::DefaultFor(std::string_view slot)
{
    for (const auto& item : Items()) {
        if (item.slot == slot) {
            return item.id;
        }
    }
    return {};
}

std::optional<std::string_view> StarterCatalog::SlotOf(std::string_view itemId)
{
    for (const auto& item : Items()) {
        if (item.id == itemId) {
            return item.slot;
        }
    }
    return std::nullopt;
}

} // namespace Zor::Backend::Service
