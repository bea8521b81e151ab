#pragma once
// Code-built stand-ins for the lobby's preview content: the showcase soldier "Models/QAM/Cinematic/JackalOperator"
// (a 1.8 m humanoid of primitives with renderers and a capsule collider, its origin between the feet, facing +z), the
// section window's parachute picture "QAM/UI/qam_parachute" and the five-cell weapon atlas
// "QAM/Weapons/qam_weapons_5_atlas".
#include <string_view>

namespace engine {
class GameObject;
}

namespace Zor::Content {

inline constexpr std::string_view kJackalOperatorPath = "Models/QAM/Cinematic/JackalOperator";
/// The soldier's height in metres (feet at the origin, helmet top at this height).
inline constexpr float kJackalOperatorHeight = 1.8f;

/// Builds the soldier: "JackalOperator" with a capsule collider and the parts "Boots", "Legs", "Pelvis", "Torso",
/// "Vest", "Arm_L", "Arm_R", "Head", "Helmet", "Visor" and "Rifle" (each a primitive renderer in its own colour).
engine::GameObject* BuildJackalOperator();

inline constexpr std::string_view kParachutePicturePath = "QAM/UI/qam_parachute";
inline constexpr int kParachutePictureSize = 128;
inline constexpr std::string_view kWeaponAtlasPath = "QAM/Weapons/qam_weapons_5_atlas";
/// Five square cells side by side, left to right: assault rifle, light machine gun, marksman rifle, submachine gun,
/// sniper rifle (dark steel silhouettes on transparent ground).
inline constexpr int kWeaponAtlasCell = 128;
inline constexpr int kWeaponAtlasCells = 5;

/// Registers the preview content.
void RegisterLobbyPreviewContent();

}  // namespace Zor::Content
