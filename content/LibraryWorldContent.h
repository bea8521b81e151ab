#pragma once
// Code-built stand-ins for the match's library look: the sky material, the 21 library models placed by the
// library-model authority and the seven set-dressing templates around the match's centre.
namespace Zor::Content {

/// Registers "QAM/Environment/IndustrialSunsetSky" (panoramic sky material), every library model path of the
/// authority's table but the world crate (the loot content's) and the "QAM/SetDressing/..." templates.
void RegisterLibraryWorldContent();

}  // namespace Zor::Content
