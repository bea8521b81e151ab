#pragma once

#include "networking/relay/RelayDirectory.h"

namespace Zor::Backend::Service {

class GameApi;

// What the match relay asks the game API's store: who a bearer token acts for (the same hashed tokens as every
// request) and the live room of a match id with its members. One process, so a call: no second token protocol and
// no copied room state. Blocking (it queries the store): run it off the network threads.
class RelayRoomDirectory final : public Networking::Relay::RelayDirectory {
public:
    explicit RelayRoomDirectory(GameApi& api) : api_(api) {}

    std::optional<std::string> Authenticate(std::string_view token) override;
    std::optional<Networking::Relay::RelayRoomInfo> FindLiveRoom(std::string_view matchId) override;

private:
    GameApi& api_;
};

} // namespace Zor::Backend::Service
