#pragma once
// Code-built stand-ins for match networking's authored content: the remote player template.
#include <string_view>

namespace Zor::Content {

inline constexpr std::string_view kRemotePlayerPath = "Network/RemotePlayer";

/// Registers the remote player template under kRemotePlayerPath: a root "RemotePlayer" with a RemotePlayerProxy and
/// a capsule collider of height 2 centred at (0, 1, 0), so shots and grenades meet a remote player's body, and a
/// modular "Body" (AddModularBody) that received appearances dress.
void RegisterNetworkContent();

/// The match scene's relay objects: "CloudflareMatchTransport" (the relay transport, which the network installer
/// configures in an online match and which stays idle offline) and "NetworkAppearanceSync" (the appearance sync
/// with that transport, its own cosmetics client and the starter cosmetic catalog).
void AddMatchNetworkObjects();

}  // namespace Zor::Content
