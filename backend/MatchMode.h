#pragma once
// MatchMode: the lobby's match mode, passed as the mode of matchmaking requests.
#include <cstdint>

namespace Zor::Lobby {

enum class MatchMode : std::int32_t {
  Solo = 0,   ///< every player for themselves
  Squad = 1,  ///< teams of up to four
};

}  // namespace Zor::Lobby
