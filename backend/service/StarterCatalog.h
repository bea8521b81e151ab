#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace Zor::Backend::Service {

// The cosmetic items every account owns: the built-in starter catalogue, whose first item of each slot is
// that slot's default.
class StarterCatalog {
public:
    struct Item {
        std::string_view id;
        std::string_view slot; // "head", "face", "torso", "legs", "backpack", "parachute"
    };

    static const std::array<Item, 18>& Items();
    // The six slots in loadout order.
    static const std::array<std::string_view, 6>& Slots();
    // The default item of a slot.
    static std::string_view DefaultFor(std::string_view slot);
    // The slot of a starter item, or none for another id.
    static std::optional<std::string_view> SlotOf(std::string_view itemId);
};

} // namespace Zor::Backend::Service
