#pragma once
// Code-built stand-ins for match networking's authored content: the remote player template and the combat animation
// controller its animation driver loads.
#include <memory>
#include <string_view>

namespace engine {
class AnimatorController;
}

namespace Zor::Content {

inline constexpr std::string_view kRemotePlayerPath = "Network/RemotePlayer";

/// The combat controller of remote players: the float "Speed" and, on "Base Layer", the sixteen states the remote
/// animation driver cross-fades between ("Locomotion" first, the default); no transitions.
std::shared_ptr<engine::AnimatorController> BuildRemoteCombatController();

/// Registers the remote player template under kRemotePlayerPath and the controller under the driver's path. The
/// template: a root "RemotePlayer" with a RemotePlayerProxy and a capsule collider of height 2 centred at (0, 1, 0)
/// (so shots and grenades meet a remote player's body), and three children: a modular "Body" (AddModularBody: the
/// proxy's body, which received appearances dress), "Parachute" (hidden; the proxy's parachute) and "Animator" (an
/// animator without a controller, which the driver loads).
void RegisterNetworkContent();

/// The match scene's relay objects: "CloudflareMatchTransport" (the relay transport, which the network installer
/// configures in an online match and which stays idle offline) and "NetworkAppearanceSync" (the appearance sync
/// with that transport, its own cosmetics client and the starter cosmetic catalog).
void AddMatchNetworkObjects();

}  // namespace Zor::Content
