#pragma once
// SupabaseSquadClient: squads, squad invitations and the player directory kept directly in the hosted backend's
// tables ("player_directory", "squads", "squad_members", "squad_invites"). Every operation returns a routine that the
// caller starts and reports exactly once; the simple operations report done(true, "") after a 2xx and
// done(false, the reply body) otherwise, the listings failed(the reply body). Multi-step operations stop at the first
// failed step and undo nothing. An unreadable table reply counts as no rows. No request has a time-out.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/QamReply.h"
#include "engine/core/Engine.h"

namespace Zor::Backend {

class SupabaseSquadClient : public engine::Behaviour {
  ZOR_COMPONENT(SupabaseSquadClient)
 public:
  static constexpr std::string_view NotSignedIn = "Not signed in.";
  static constexpr std::string_view NoSquadReturned = "No squad returned.";
  static constexpr std::string_view InviteMissing = "Invite missing.";

  /// A directory row (reply), and the directory entry the player publishes (request).
  struct DirectoryPlayer {
    std::string user_id;
    std::string display_name;
    std::string character_id;
    ZOR_RECORD(user_id, display_name, character_id)
  };
  /// A membership row (reply).
  struct SquadMember {
    std::string squad_id;
    std::string user_id;
    bool is_ready = false;
    ZOR_RECORD(squad_id, user_id, is_ready)
  };
  /// An invitation row (reply).
  struct SquadInvite {
    std::string id;
    std::string squad_id;
    std::string inviter_user_id;
    std::string invitee_user_id;
    std::string status;
    std::string expires_at;
    ZOR_RECORD(id, squad_id, inviter_user_id, invitee_user_id, status, expires_at)
  };
  /// A created squad (reply).
  struct SquadRow {
    std::string id;
    std::string leader_user_id;
    ZOR_RECORD(id, leader_user_id)
  };
  /// A new squad (request).
  struct SquadCreate {
    std::string leader_user_id;
    ZOR_RECORD(leader_user_id)
  };
  /// A new membership (request); never ready.
  struct MemberCreate {
    std::string squad_id;
    std::string user_id;
    bool is_ready = false;
    ZOR_RECORD(squad_id, user_id, is_ready)
  };
  /// A new invitation (request); always "pending".
  struct InviteCreate {
    std::string squad_id;
    std::string inviter_user_id;
    std::string invitee_user_id;
    std::string status = "pending";
    ZOR_RECORD(squad_id, inviter_user_id, invitee_user_id, status)
  };
  /// "accepted" or "declined" (request).
  struct StatusPatch {
    std::string status;
    ZOR_RECORD(status)
  };
  /// The ready flag (request).
  struct ReadyPatch {
    bool is_ready = false;
    ZOR_RECORD(is_ready)
  };

  using Failed = std::function<void(const std::string& message)>;

  /// Upserts the own directory row (user id, display name, character; none as ""). Signed out: "Not signed in.".
  engine::Routine UpsertDirectory(std::optional<std::string> displayName, std::optional<std::string> characterId,
                                  QamDone done);
  /// The directory row whose display name equals the trimmed name ignoring case (no wildcards: "*", "%", "_" and
  /// "\" match only themselves): found(row), or found(none). Signed out: failed("Not signed in.").
  engine::Routine FindPlayerByName(std::optional<std::string> displayName,
                                   std::function<void(const std::optional<DirectoryPlayer>&)> found, Failed failed);
  /// Creates a squad led by the player, then joins it: created(squad id). Signed out: failed("Not signed in.").
  engine::Routine CreateSquad(std::function<void(const std::string&)> created, Failed failed);
  /// Inserts a pending invitation from the player.
  engine::Routine Invite(std::string squadId, std::string inviteeUserId, QamDone done);
  /// The player's pending invitations (an empty list when none). Signed out: failed("Not signed in.").
  engine::Routine GetPendingInvites(std::function<void(const std::vector<SquadInvite>&)> done, Failed failed);
  /// Sets the invitation's status; when accepting, then inserts the player's membership of its squad.
  engine::Routine RespondToInvite(std::optional<SquadInvite> invite, bool accept, QamDone done);
  /// Sets the player's ready flag in the squad.
  engine::Routine SetReady(std::string squadId, bool ready, QamDone done);
  /// The squad's membership rows (an empty list when none).
  engine::Routine GetMembers(std::string squadId, std::function<void(const std::vector<SquadMember>&)> done,
                             Failed failed);
  /// Deletes the player's membership of the squad.
  engine::Routine LeaveSquad(std::string squadId, QamDone done);

  /// The name as an exact, case-insensitive pattern: "\", "%", "_" and "*" each get a backslash in front.
  static std::string ExactPattern(std::string_view name);
};

}  // namespace Zor::Backend
