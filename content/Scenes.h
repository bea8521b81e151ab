#pragma once

namespace Zor::Content {

/// Registers "Lobby", "Match", "AuthorityTrial" and "AuthoredBattlefield".
void RegisterScenes();
/// Adds the main camera and the sun light every scene starts with.
void AddCameraAndLight();
/// Builds the "Match" scene's objects into the scene being built (what its registered builder does).
void BuildMatchScene();

}  // namespace Zor::Content
