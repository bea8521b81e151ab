#pragma once

namespace Zor::Content {

/// Registers "Lobby", "Match" and "AuthorityTrial".
void RegisterScenes();
/// Adds the main camera and the sun light every scene starts with.
void AddCameraAndLight();

}  // namespace Zor::Content
