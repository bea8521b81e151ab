#pragma once
// The production models the match's actors wear: six rigged characters, the weapon models by class, the SMG model
// and the transport plane.
#include <string>

#include "engine/core/Engine.h"

namespace Zor::Content {

/// Registers "Models/QAM/Production/qam_character_01".."06", the weapon models, "qam_smg" and "qam_transport_plane".
void RegisterProductionModelContent();

/// A 1.8 m humanoid character standing on its origin: a box per bone, an animator with a humanoid avatar, in the
/// tint of `index` (1..6).
engine::GameObject* BuildProductionCharacter(int index);

}  // namespace Zor::Content
