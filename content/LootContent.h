#pragma once
// Code-built stand-ins for the loot models and shaders the game loads by path: the world-loot crate, the airdrop
// crate and canopy, the death crate, the mobile-safe lit shader and the soft-smoke shader.
#include <string_view>

namespace Zor::Content {

inline constexpr std::string_view kWorldLootCratePath =
    "Models/QAM/External3D/Environment/wooden_military_crate/wooden_military_crate_1k";
inline constexpr std::string_view kAirdropCratePath =
    "External3D/MobileEnvironment/wooden_military_crate/wooden_military_crate_mobile";
inline constexpr std::string_view kAirdropParachutePath = "Models/QAM/Production/qam_parachute";
inline constexpr std::string_view kDeathCratePath = "Models/QAM/qam_loot_crate_mk1";
inline constexpr std::string_view kMobileSafeShaderPath = "Shaders/ZorMobileSafe";
inline constexpr std::string_view kSoftSmokeShaderPath = "Shaders/QamSoftSmoke";

/// Registers the four model templates and the two shaders (also findable by the names "Zor/MobileSafeLit" and
/// "Zor/QamSoftSmoke").
void RegisterLootContent();

}  // namespace Zor::Content
