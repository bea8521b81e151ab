/*
 * Turns the lobby's squad actions into client requests and mirrors the answers into the shared
 * SquadLobbyState. An action first checks what it needs, then starts the request as a routine on
 * this component; the reply callback updates the state, reloads the members where the squad or
 * readiness changed, and sets the status. Refs to the clients and the state are looked up again
 * inside callbacks, because either may have changed while a request was running. Request errors
 * end in SetStatus with the client's text.
 */
#include "lobby/SquadLobbyController.h"

#include "backend/QamGameSession.h"
#include "backend/SquadLobbyState.h"
#include "engine/text/Text.h"

namespace Zor::Lobby {
namespace {

bool HasSession() { return Backend::QamGameSession::IsAuthenticated(); }

/// The squad state when it holds a squad.
SquadLobbyState* CurrentSquad() {
  SquadLobbyState* state = SquadLobbyState::Instance().get();
  // The raw pointer is meant for use at once: callers fetch it anew for each action and don't keep
  // it across a request.
  return state && state->HasSquad() ? state : nullptr;
}

}  // namespace

void SquadLobbyController::ConfigureRuntime(Backend::QamSquadClient* squad, Backend::QamMatchRoomClient* room) {
  squadClient = squad;
  roomClient = room;
}

void SquadLobbyController::SetStatus(const std::string& text) {
  lastStatus_ = text;
  if (auto* label = statusText.get()) label->SetText(text);
  StatusChanged.Raise(lastStatus_);
  engine::Log::Info("ZOR Squad: " + text);
}

void SquadLobbyController::Update() {
  // Checked each frame until both a session and a client exist. The flag is set before the request
  // starts, so Update doesn't repeat a restore that failed.
  if (restoreStarted_ || !HasSession() || !squadClient) return;
  restoreStarted_ = true;
  RestoreCurrentSquad();
}

void SquadLobbyController::RestoreCurrentSquad() {
  Backend::QamSquadClient* client = squadClient.get();
  if (!client || !HasSession()) return;
  StartCoroutine(client->LoadCurrent(
      [this](const std::string& squadId, bool isLeader,
             const std::vector<Backend::QamSquadClient::SquadMember>& members) {
        auto state = SquadLobbyState::Instance();
        if (!state) return;
        // A blank id means the player is in no squad. The state is cleared without a status text,
        // so a player without a squad sees no message from the restore.
        if (engine::IsBlank(squadId)) {
          state->Clear();
          return;
        }
        state->SetSquad(squadId, isLeader);
        state->SetMembers(members);
        SetStatus("Squad synced from QAM server");
      },
      [this](const std::string& error) { Failed(error); }));
}

void SquadLobbyController::CreateSquad() {
  Backend::QamSquadClient* client = squadClient.get();
  if (!client) {
    SetStatus(std::string(ServiceUnavailable));
    return;
  }
  StartCoroutine(client->CreateSquad(
      [this](const std::string& squadId) {
        // The state may not exist yet: the backend installer creates it after this controller.
        if (auto state = SquadLobbyState::Instance()) state->SetSquad(squadId, true);
        // Must follow SetSquad, since RefreshMembers takes the squad id from the state and sends
        // nothing when no squad is held there. The status below doesn't wait for the member list,
        // which may arrive later.
        RefreshMembers();
        SetStatus("Squad created");
      },
      [this](const std::string& error) { Failed(error); }));
}

void SquadLobbyController::InviteByName() { InviteName(inviteNameInput ? inviteNameInput->text() : std::string()); }

void SquadLobbyController::InviteName(const std::string& name) {
  // The first failing check decides the text: client, squad, leadership, name. Without a squad the
  // name is checked in CreateSquadAndInvite, before anything is created, so a blank name leaves no
  // empty squad behind.
  if (!squadClient) {
    SetStatus(std::string(ServiceUnavailable));
  } else if (!CurrentSquad()) {
    CreateSquadAndInvite(name);
  } else if (!CurrentSquad()->IsLeader()) {
    SetStatus("Only the squad leader can invite players");
  } else if (engine::IsBlank(name)) {
    SetStatus(std::string(EnterPlayerName));
  } else {
    FindAndInvite(name);
  }
}

void SquadLobbyController::CreateSquadAndInvite(const std::string& name) {
  Backend::QamSquadClient* client = squadClient.get();
  if (engine::IsBlank(name)) {
    SetStatus(std::string(EnterPlayerName));
    return;
  }
  if (!HasSession()) {
    SetStatus(std::string(Connecting));
    return;
  }
  if (!client) {
    SetStatus(std::string(ServiceUnavailable));
    return;
  }
  StartCoroutine(client->CreateSquad(
      [this, name](const std::string& squadId) {
        if (auto state = SquadLobbyState::Instance()) state->SetSquad(squadId, true);
        RefreshMembers();
        // FindAndInvite reads the squad from the state again, so this relies on the SetSquad
        // above. If there was no state to write to, the invitation stops with "Create a squad
        // first" although the service has created one.
        FindAndInvite(name);
      },
      [this](const std::string& error) { Failed(error); }));
}

void SquadLobbyController::FindAndInvite(const std::string& name) {
  Backend::QamSquadClient* client = squadClient.get();
  SquadLobbyState* squad = CurrentSquad();
  if (!squad) {
    SetStatus(std::string(CreateSquadFirst));
    return;
  }
  if (!client) {
    SetStatus(std::string(ServiceUnavailable));
    return;
  }
  // Copied because lookup and invitation are two requests in a row: the invitation goes to the
  // squad held when the lookup began, even if the state changes in between.
  const std::string squadId = squad->SquadId();
  StartCoroutine(client->FindPlayerByName(
      name,
      [this, squadId](const std::optional<Backend::QamSquadClient::DirectoryPlayer>& player) {
        Backend::QamSquadClient* inviter = squadClient.get();
        // An empty result is a lookup that worked but matched nobody; a failed request goes to the
        // error callback instead.
        if (!player) {
          SetStatus("Player not found");
          return;
        }
        if (!inviter) {
          SetStatus(std::string(ServiceUnavailable));
          return;
        }
        StartCoroutine(inviter->Invite(squadId, player->user_id, [this](bool ok, const std::string& text) {
          SetStatus(ok ? std::string("Invite sent") : text);
        }));
      },
      [this](const std::string& error) { Failed(error); }));
}

void SquadLobbyController::SetReady(bool ready) {
  Backend::QamSquadClient* client = squadClient.get();
  SquadLobbyState* squad = CurrentSquad();
  if (!client || !squad) return;
  StartCoroutine(client->SetReady(squad->SquadId(), ready, [this, ready](bool ok, const std::string& text) {
    if (!ok) {
      SetStatus(text);
      return;
    }
    // The new flag isn't written into the state here; it comes back from the service with the
    // reloaded member list.
    RefreshMembers();
    SetStatus(ready ? "Ready" : "Not ready");
  }));
}

void SquadLobbyController::AcceptLatestInvite() {
  Backend::QamSquadClient* client = squadClient.get();
  if (!client) {
    SetStatus(std::string(ServiceUnavailable));
    return;
  }
  if (!HasSession()) {
    SetStatus(std::string(Connecting));
    return;
  }
  StartCoroutine(client->GetPendingInvites(
      [this](const std::vector<Backend::QamSquadClient::SquadInvite>& invites) {
        Backend::QamSquadClient* responder = squadClient.get();
        if (invites.empty()) {
          SetStatus("No pending invites");
          return;
        }
        if (!responder) {
          SetStatus(std::string(ServiceUnavailable));
          return;
        }
        // Copied out of the list, which is a reference valid for this callback, because the nested
        // reply needs the squad id later. Further invitations stay unanswered until the next call.
        const Backend::QamSquadClient::SquadInvite invite = invites.front();
        StartCoroutine(responder->RespondToInvite(invite, true, [this, invite](bool ok, const std::string& text) {
          if (!ok) {
            SetStatus(text);
            return;
          }
          if (auto state = SquadLobbyState::Instance()) state->SetSquad(invite.squad_id, false);
          RefreshMembers();
          SetStatus("Invite accepted");
        }));
      },
      [this](const std::string& error) { Failed(error); }));
}

void SquadLobbyController::RefreshMembers() {
  Backend::QamSquadClient* client = squadClient.get();
  SquadLobbyState* squad = CurrentSquad();
  if (!client || !squad) return;
  // Success sets no status, so the text of the action that asked for the reload, such as "Invite
  // accepted", stays visible.
  StartCoroutine(client->GetMembers(
      squad->SquadId(),
      [](const std::vector<Backend::QamSquadClient::SquadMember>& members) {
        if (auto state = SquadLobbyState::Instance()) state->SetMembers(members);
      },
      [this](const std::string& error) { Failed(error); }));
}

void SquadLobbyController::LeaveSquad() {
  Backend::QamSquadClient* client = squadClient.get();
  SquadLobbyState* squad = CurrentSquad();
  if (!client || !squad) return;
  StartCoroutine(client->LeaveSquad(squad->SquadId(), [this](bool ok, const std::string& text) {
    if (!ok) {
      SetStatus(text);
      return;
    }
    // Cleared once the service has confirmed: after a refused request the player still holds the
    // squad locally and sees the error text.
    if (auto state = SquadLobbyState::Instance()) state->Clear();
    SetStatus("Left squad");
  }));
}

void SquadLobbyController::StartSquadMatchmaking(Callback callback) {
  // Holds the callback by reference, so it serves just the refusals made before this method
  // returns. The room request answers later and therefore captures its own copy of the callback.
  auto finish = [&callback](bool ok, const std::string& text) {
    if (callback) callback(ok, text);
  };
  auto state = SquadLobbyState::Instance();
  Backend::QamMatchRoomClient* room = roomClient.get();
  if (!state || !room) {
    finish(false, "QAM room service unavailable");
    return;
  }
  if (!HasSession()) {
    SetStatus(std::string(Connecting));
    finish(false, "QAM session unavailable");
    return;
  }
  if (!state->HasSquad()) {
    SetStatus(std::string(CreateSquadFirst));
    finish(false, std::string(CreateSquadFirst));
    return;
  }
  // An empty member list counts as not ready, so a leader whose members haven't been loaded yet is
  // refused as well.
  if (state->IsLeader() && state->AllReady()) {
    StartCoroutine(
        room->CreateRoom("squad", region, SquadRoomPlayers, [this, callback](bool ok, const std::string& text) {
          const std::string status = ok ? std::string("Squad room ready") : text;
          SetStatus(status);
          if (callback) callback(ok, status);
        }));
    return;
  }
  const std::string refusal =
      state->IsLeader() ? "All squad members must be ready" : "Only the squad leader can start matchmaking";
  SetStatus(refusal);
  finish(false, refusal);
}

}  // namespace Zor::Lobby
