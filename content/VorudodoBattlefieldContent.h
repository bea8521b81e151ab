#pragma once
// The match environment template "QAM/Environment/VorudodoBattlefield": a 180 m island with a flat terrain, a dozen
// box buildings and a few set-dressing props.
#include "engine/core/Engine.h"

namespace Zor::Content {

/// Registers the environment template.
void RegisterVorudodoBattlefieldContent();

/// The island: "ENV_TERRAIN" (a flat 180 m grid at y 0 with a mesh collider), twelve "BUILDING_NN" boxes with
/// colliders, and "QAM_" props named with size tokens.
engine::GameObject* BuildVorudodoBattlefield();

}  // namespace Zor::Content
