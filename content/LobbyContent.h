#pragma once
// Code-built stand-ins for the lobby screen's textures: the profile badge "UI/qam_app_icon" (a bronze shield with a
// dark "Z" on navy) and the Google sign-in mark "UI/google_signin_square" (a ring of four colours on white).
#include <string_view>

namespace Zor::Content {

inline constexpr std::string_view kAppIconPath = "UI/qam_app_icon";
inline constexpr std::string_view kGoogleSignInIconPath = "UI/google_signin_square";
/// Pixels of each texture's side (both are square).
inline constexpr int kAppIconSize = 64;
inline constexpr int kGoogleSignInIconSize = 32;

/// Registers both textures.
void RegisterLobbyContent();

}  // namespace Zor::Content
