#pragma once

#include "voice/service/VoiceDirectory.h"

namespace Zor::Backend::Service {

class GameApi;

// What the voice service asks the game API's store: who a bearer token acts for (the same hashed tokens as every
// request: a guest's, or a hosted sign-in's session token) and the user's current squad (the API's one set of
// squads). Blocking (it queries the store): run it off the network threads. A failed token check reads as no user
// (and goes to the API's error log); a failed squad lookup throws, and the voice service answers 500.
class VoiceSquadDirectory final : public Voice::Service::VoiceDirectory {
public:
    explicit VoiceSquadDirectory(GameApi& api) : api_(api) {}

    std::optional<std::string> Authenticate(std::string_view token) override;
    std::string SquadOf(const std::string& userId) override;

private:
    GameApi& api_;
};

} // namespace Zor::Backend::Service
