#pragma once
// QamSquadClient: the lobby's client of the game API's squad endpoints, plus publishing the player's display name
// and soldier and finding a friend by name. No request carries a squad id: the endpoints act on the caller's current
// squad, and the squad id arguments are accepted and not sent. Every operation returns a routine that the caller
// starts; it sends one request, waits for it and calls exactly one of its callbacks (each may be empty). Without a
// game session it answers "QAM session unavailable." at once and sends nothing; a failed transfer answers the shared
// failure text with "QAM request failed." as the last resort. The replies' ok, error and message are never read.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/QamFriendsClient.h"
#include "backend/QamReply.h"
#include "engine/core/Engine.h"

namespace Zor::Backend {

class QamSquadClient : public engine::Behaviour {
  ZOR_COMPONENT(QamSquadClient)
 public:
  static constexpr std::string_view RequestFailed = "QAM request failed.";
  static constexpr std::string_view SquadResponseInvalid = "QAM squad response invalid.";
  static constexpr std::string_view InviteMissing = "Invite missing.";

  /// A player found by name.
  struct DirectoryPlayer {
    std::string user_id;
    std::string username;
    std::string display_name;
    std::string character_id;
    std::string state;
    bool online = false;
    ZOR_RECORD(user_id, username, display_name, character_id, state, online)
  };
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
  /// One pending invite; username and display_name describe the inviter as the server fills them.
  struct SquadInvite {
    std::string id;
    std::string squad_id;
    std::string inviter_user_id;
    std::string invitee_user_id;
    std::string status;
    std::string expires_at;
    std::string username;
    std::string display_name;
    ZOR_RECORD(id, squad_id, inviter_user_id, invitee_user_id, status, expires_at, username, display_name)
  };
  struct SquadInfo {
    std::string id;
    std::string leader_user_id;
    std::optional<std::vector<SquadMember>> members;
    ZOR_RECORD(id, leader_user_id, members)
  };
  struct SquadResponse {
    bool ok = false;
    std::optional<SquadInfo> squad;
    std::string error;
    std::string message;
    ZOR_RECORD(ok, squad, error, message)
  };
  struct InvitesResponse {
    bool ok = false;
    std::optional<std::vector<SquadInvite>> invites;
    std::string error;
    std::string message;
    ZOR_RECORD(ok, invites, error, message)
  };
  struct FriendsResponse {
    bool ok = false;
    std::optional<std::vector<QamFriendsClient::FriendEntry>> friends;
    ZOR_RECORD(ok, friends)
  };
  struct ProfileBody {
    std::string display_name;
    std::string character_id;
    ZOR_RECORD(display_name, character_id)
  };
  struct ReadyBody {
    bool ready = false;
    ZOR_RECORD(ready)
  };
  struct FriendBody {
    std::string friend_id;
    ZOR_RECORD(friend_id)
  };

  using Failed = std::function<void(const std::string& message)>;
  using MembersDone = std::function<void(const std::vector<SquadMember>&)>;

  /// POST "/me/profile": the display name trimmed ("Player" when blank), the character trimmed ("soldier_01").
  engine::Routine UpsertDirectory(std::string displayName, std::string characterId, QamDone done);
  /// GET "/friends": found(the first friend whose username or display name equals the trimmed name ignoring case),
  /// or found(none). Only friends can be found.
  engine::Routine FindPlayerByName(std::optional<std::string> name,
                                   std::function<void(const std::optional<DirectoryPlayer>&)> found, Failed failed);
  /// POST "/squads" with "{}": created(squad id), or failed("QAM squad response invalid.") without one.
  engine::Routine CreateSquad(std::function<void(const std::string&)> created, Failed failed);
  /// POST "/squads/invite" with {"friend_id":…}; the squad id is not sent.
  engine::Routine Invite(std::string squadId, std::string inviteeUserId, QamDone done);
  /// GET "/squads/invites": done(invites), an empty list when the reply holds none.
  engine::Routine GetPendingInvites(std::function<void(const std::vector<SquadInvite>&)> done, Failed failed);
  /// No invite: done(false, "Invite missing."). POST "/squads/invites/<escaped id>/accept" (or "decline") with "{}".
  engine::Routine RespondToInvite(std::optional<SquadInvite> invite, bool accept, QamDone done);
  /// POST "/squads/ready" with {"ready":…}; the squad id is not sent.
  engine::Routine SetReady(std::string squadId, bool ready, QamDone done);
  /// GET "/squads/current": done(members, each stamped with the squad's id), an empty list without a squad.
  engine::Routine GetMembers(std::string squadId, MembersDone done, Failed failed);
  /// GET "/squads/current": done(squad id, the caller leads it, members), or done("", false, {}) without a squad.
  engine::Routine LoadCurrent(
      std::function<void(const std::string& squadId, bool isLeader, const std::vector<SquadMember>&)> done,
      Failed failed);
  /// POST "/squads/leave" with "{}"; the squad id is not sent.
  engine::Routine LeaveSquad(std::string squadId, QamDone done);

  /// The squad's members (none: empty), each stamped with the squad's id.
  static std::vector<SquadMember> MembersOf(const SquadInfo& squad);
};

}  // namespace Zor::Backend
