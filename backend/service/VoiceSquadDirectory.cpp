/*
 * Forwards the voice service's two lookups to the game API, adding no state of its own and
 * catching no exceptions.
 */
#include "backend/service/VoiceSquadDirectory.h"

#include "backend/service/GameApi.h"

namespace Zor::Backend::Service {

std::optional<std::string> VoiceSquadDirectory::Authenticate(std::string_view token)
{
    return api_.AuthenticateToken(token);
}

std::string VoiceSquadDirectory::SquadOf(const std::string& userId)
{
    return api_.Squads().SquadOf(userId);
}

} // namespace Zor::Backend::Service
