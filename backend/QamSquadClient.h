#pragma once
// QamSquadClient: the lobby's client of the game API's squad endpoints. This header holds its wire records.
#include <string>

#include "engine/core/Engine.h"

namespace Zor::Backend {

class QamSquadClient : public engine::Behaviour {
  ZOR_COMPONENT(QamSquadClient)
 public:
  /// One member of the current squad.
  struct SquadMember {
    std::string squad_id;      ///< filled in from the squad's id after parsing
    std::string user_id;       ///< the member's user id
    std::string username;      ///< the member's username
    std::string display_name;  ///< the member's display name
    std::string character_id;  ///< the member's soldier
    bool is_ready = false;     ///< the member has declared ready
    std::string state;         ///< presence state as the server reports it
    bool online = false;       ///< the server counts the member as online
    ZOR_RECORD(squad_id, user_id, username, display_name, character_id, is_ready, state, online)
  };
};

}  // namespace Zor::Backend
