#pragma once
// SquadLobbyController: every squad action of the lobby against the game API's squad and room clients, on the
// lobby's backend object (rebuilt at every lobby load). Each action reports its outcome through SetStatus as a short
// English text ("Squad created", "Invite sent", "Player not found", or the client's error text) and keeps the
// persistent SquadLobbyState up to date; nothing is retried. Once a game session exists it restores the player's
// current squad from the game API, once per component. StartSquadMatchmaking lets only the squad leader, with every
// member ready, open a squad room before the match launcher takes over. Requests run as routines on this component.
#include <functional>
#include <string>

#include "backend/QamMatchRoomClient.h"
#include "backend/QamSquadClient.h"
#include "engine/core/Engine.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

namespace Zor::Lobby {

class SquadLobbyController : public engine::Behaviour {
  ZOR_COMPONENT(SquadLobbyController)
 public:
  using Callback = std::function<void(bool ok, const std::string& text)>;

  static constexpr std::string_view ServiceUnavailable = "Squad service unavailable";
  static constexpr std::string_view Connecting = "Connecting to QAM server...";
  static constexpr std::string_view EnterPlayerName = "Enter player name";
  static constexpr std::string_view CreateSquadFirst = "Create a squad first";
  static constexpr int SquadRoomPlayers = 32;

  engine::Ref<Backend::QamSquadClient> squadClient;
  engine::Ref<Backend::QamMatchRoomClient> roomClient;
  /// Filled only by an authored squad panel.
  engine::Ref<engine::InputField> inviteNameInput;
  engine::Ref<engine::Text> statusText;
  /// The region of squad rooms.
  std::string region = "me";

  const std::string& LastStatus() const { return lastStatus_; }
  bool RestoreStarted() const { return restoreStarted_; }
  bool HasService() const { return static_cast<bool>(squadClient); }

  /// Sets the two clients.
  void ConfigureRuntime(Backend::QamSquadClient* squad, Backend::QamMatchRoomClient* room);
  /// Keeps the text as LastStatus, shows it on statusText, raises StatusChanged and logs "ZOR Squad: " + text.
  void SetStatus(const std::string& text);

  /// Loads the current squad into the squad state ("Squad synced from QAM server"), or clears it without one.
  void RestoreCurrentSquad();
  /// Creates a squad led by the player ("Squad created") and loads its members.
  void CreateSquad();
  /// InviteName with the text of inviteNameInput.
  void InviteByName();
  /// Without a squad creates one first; only the leader invites; the name must not be blank.
  void InviteName(const std::string& name);
  /// Creates a squad, then invites the name.
  void CreateSquadAndInvite(const std::string& name);
  /// Invites the friend whose username or display name is the trimmed name (ignoring case) into the squad.
  void FindAndInvite(const std::string& name);
  /// Sends the readiness flag ("Ready" or "Not ready") and reloads the members.
  void SetReady(bool ready);
  /// Accepts the first pending squad invitation: the player becomes a member (not the leader) of its squad.
  void AcceptLatestInvite();
  /// Reloads the squad's members into the squad state.
  void RefreshMembers();
  /// Leaves the squad ("Left squad") and clears the squad state.
  void LeaveSquad();
  /// Checks in order: no squad state or room client: callback(false, "QAM room service unavailable") without a
  /// status; no session: "Connecting to QAM server..." and callback(false, "QAM session unavailable"); no squad:
  /// "Create a squad first"; the leader with every member ready creates a squad room (mode "squad", `region`, 32
  /// players) and reports "Squad room ready" or the error text; the leader otherwise "All squad members must be
  /// ready"; a member "Only the squad leader can start matchmaking". Refusals call back false with the same text.
  void StartSquadMatchmaking(Callback callback);

  /// Raised by every SetStatus with the text.
  engine::Event<const std::string&> StatusChanged;

  void Update() override;

  ZOR_FIELDS(squadClient, roomClient, inviteNameInput, statusText, region)

 private:
  void Failed(const std::string& text) { SetStatus(text); }

  std::string lastStatus_;
  bool restoreStarted_ = false;
};

}  // namespace Zor::Lobby
