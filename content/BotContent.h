#pragma once
// Code-built stand-ins for the bots' authored content and the match scene's world: the production bot template and
// the ground, spawn resolver, camera and light every match scene carries.
#include <string_view>

namespace engine {
class GameObject;
}

namespace Zor::Content {

inline constexpr std::string_view kProductionBotPath = "Bots/BotProduction";

/// Adds what every bot of the content is: a 2 m character controller standing on the object's origin, vitals,
/// equipment, a match participant and a damage receiver, in that order.
void AddBotBody(engine::GameObject* bot);
/// Registers the production bot template under kProductionBotPath.
void RegisterBotContent();
/// Adds to the scene being built the world an authored match scene carries beside its camera and sun: a flat ground
/// and one SafeSpawnResolver.
void AddMatchWorld();

}  // namespace Zor::Content
