#pragma once
// Code-built stand-ins for the touch controls' images and the grenade models the game loads by path.
#include <string_view>

namespace Zor::Content {

inline constexpr std::string_view kJoystickTexturePath = "UI/mobile_joystick";
inline constexpr std::string_view kActionIconAtlasPath = "QAM/UI/qam_action_icons_3d";
inline constexpr std::string_view kFragModelPath = "QAM/Throwables/Frag_West";
inline constexpr std::string_view kSmokeModelPath = "QAM/Throwables/Smoke_West";
inline constexpr std::string_view kFlashbangModelPath = "QAM/Throwables/Flashbang_West";

/// Registers the stick texture (256 x 256: a rim, a faint ring and a knob in the middle 40 %), the action icon atlas
/// (512 x 256, white icons on clear cells of 128 x 128: FIRE, AIM, JUMP, RELOAD in the upper row, HEAL, USE, SWAP,
/// SPRINT in the lower one) and the three grenade models (renderers only, no collider).
void RegisterTouchContent();

}  // namespace Zor::Content
