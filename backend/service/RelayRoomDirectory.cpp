/*
 * Answers the relay's questions about tokens and live rooms by forwarding them to the game API and
 * repacking the room it returns.
 */
#include "backend/service/RelayRoomDirectory.h"

#include "backend/service/GameApi.h"

namespace Zor::Backend::Service {

std::optional<std::string> RelayRoomDirectory::Authenticate(std::string_view token)
{
    return api_.AuthenticateToken(token);
}

std::optional<Networking::Relay::RelayRoomInfo> RelayRoomDirectory::FindLiveRoom(std::string_view matchId)
{
    auto room = api_.FindLiveRoom(std::string(matchId));
    if (!room) {
        return std::nullopt;
    }
    // The member list is moved, not copied; `room` is a local that ends here.
    return Networking::Relay::RelayRoomInfo{room->id, room->ruleset, std::move(room->members), room->endsAtMs};
}

} // namespace Zor::Backend::Service
