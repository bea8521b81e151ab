#pragma once

namespace Zor::Content {

/// The registered name of the code-built authored battlefield stand-in.
inline constexpr const char* kAuthoredBattlefieldScene = "AuthoredBattlefield";

/// Builds the authored battlefield stand-in into the scene being built: camera, sun and ground, a short plane route,
/// "VorudodoPlayer" with the authored-map controller (boarding the plane at start), its labels on a canvas, and two
/// cars near the landing point.
void BuildAuthoredBattlefieldScene();

}  // namespace Zor::Content
