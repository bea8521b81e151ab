#pragma once
// Code-built stand-ins for the lobby's title stage: the template "QAM/Cinematic/QamSplashStage" (one root holding a
// camera looking at a sunset-coloured backdrop and an overlay canvas, with hit testing, showing the title, a tag line
// and one button "Continue") and the sky material "QAM/Cinematic/IndustrialSunsetSky" (a procedural sky tinted to
// the sunset).
#include <string_view>

namespace Zor::Content {

inline constexpr std::string_view kSplashStagePath = "QAM/Cinematic/QamSplashStage";
inline constexpr std::string_view kSplashSkyPath = "QAM/Cinematic/IndustrialSunsetSky";
/// The stage's one button, by object name.
inline constexpr std::string_view kSplashButtonName = "Continue";
/// The stage's overlay canvas sits above every lobby canvas.
inline constexpr int kSplashCanvasSortingOrder = 5000;

/// Registers the template and the material.
void RegisterSplashContent();

}  // namespace Zor::Content
