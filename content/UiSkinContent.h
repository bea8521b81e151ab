#pragma once
// Code-built stand-ins for the interface skin's seven sprites, 64 x 64 pixels each with a 12-pixel nine-slice border:
// the lobby's light flat button "QAM/UI/Vantly/button" and its primary "QAM/UI/Vantly/primary", and the general
// look's brushed metal panel "QAM/UI/qam_ui_panel_static" (registered as a plain texture, which the skin makes a
// sprite of), metal button "QAM/UI/qam_ui_button_static", orange button "QAM/UI/qam_ui_button_orange_static" and the
// round metal and orange combat discs "QAM/UI/qam_ui_round_static" and "QAM/UI/qam_ui_round_orange_static".
#include <string_view>

namespace Zor::Content {

inline constexpr int kUiSkinSpriteSize = 64;
inline constexpr float kUiSkinSpriteBorder = 12.0f;
/// The one skin picture registered as a texture rather than a sprite.
inline constexpr std::string_view kUiSkinTexturePath = "QAM/UI/qam_ui_panel_static";

/// Registers the seven pictures.
void RegisterUiSkinContent();

}  // namespace Zor::Content
