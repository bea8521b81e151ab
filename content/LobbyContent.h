#pragma once
// Code-built stand-ins for the lobby screen's textures: the profile badge "UI/qam_app_icon" (a bronze shield with a
// dark "Z" on navy), the Google sign-in mark "UI/google_signin_square" (a ring of four colours on white) and the lobby
// backdrop "QAM/UI/industrial_sunset_lobby" (an industrial skyline at sunset, 16:9) and the menu icon atlas
// "QAM/UI/qam_menu_icons_3d", and the older lobby picture "QAM/UI/qam_lobby_modern_v2".
#include <string_view>

namespace Zor::Content {

inline constexpr std::string_view kAppIconPath = "UI/qam_app_icon";
inline constexpr std::string_view kGoogleSignInIconPath = "UI/google_signin_square";
/// Pixels of each texture's side (both are square).
inline constexpr int kAppIconSize = 64;
inline constexpr int kGoogleSignInIconSize = 32;
inline constexpr std::string_view kLobbyBackdropPath = "QAM/UI/industrial_sunset_lobby";
inline constexpr int kLobbyBackdropWidth = 320;
inline constexpr int kLobbyBackdropHeight = 180;
/// The older lobby picture the two dormant lobby background services show (same size as the backdrop).
inline constexpr std::string_view kModernLobbyPath = "QAM/UI/qam_lobby_modern_v2";
/// The lobby's menu icon atlas: 4 x 4 cells, twelve glyphs in the icon service's tile order from the top-left.
inline constexpr std::string_view kMenuIconAtlasPath = "QAM/UI/qam_menu_icons_3d";
inline constexpr int kMenuIconAtlasSize = 256;

/// The lobby art the diagnostic log's lobby probe loads (the backdrop's picture under the probe's path).
inline constexpr std::string_view kLobbyFinalArtPath = "Lobby/zor_lobby_final";

/// Registers the six textures.
void RegisterLobbyContent();

}  // namespace Zor::Content
