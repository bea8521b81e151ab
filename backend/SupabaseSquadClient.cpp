/*
 * Carries out squad, invitation and directory operations as REST calls on the hosted tables, using
 * the session's token. Listings and lookups go through Fetch, most writes through Write. Both let
 * SupabaseRequest::Exchange report a failure, so a method that gets null or false back just
 * returns. CreateSquad sends its first request itself because it needs the reply body, which Write
 * drops. Where one operation takes two writes, the first reports only its failure and the last one
 * settles the outcome.
 */
#include "backend/SupabaseSquadClient.h"

#include "backend/QamJson.h"
#include "backend/SupabaseRequest.h"
#include "backend/SupabaseSession.h"
#include "engine/text/Text.h"

namespace Zor::Backend {

namespace {

// A request for the signed-in player, whatever the session holds (an empty token is sent as it is).
std::unique_ptr<QamRequest> New(std::string_view method, const std::string& pathAndQuery,
                                const std::optional<std::string>& json) {
  return SupabaseRequest::New(method, pathAndQuery, json, SupabaseSession::AccessToken(), 0);
}

// Filter values taken from names and ids pass through here, so that an "&" inside one cannot start
// another parameter.
std::string Q(std::string_view value) { return SupabaseRequest::Escape(value); }

// Sends a write (with "Prefer" when not blank) and reports the simple result; true when it succeeded.
engine::Task<bool> Write(std::string method, std::string pathAndQuery, std::optional<std::string> json,
                         std::string prefer, QamDone done) {
  // The parameters are held by value in the coroutine, so they stay valid while it waits even if
  // the caller's strings are gone.
  auto request = New(method, pathAndQuery, json);
  if (!engine::IsBlank(prefer)) request->SetHeader("Prefer", prefer);
  request = co_await SupabaseRequest::Exchange(std::move(request), done);
  // Exchange has already reported a failure, so only success is reported here. The returned bool
  // tells a multi-step caller whether to go on.
  if (request) QamReply::Finish(done, true, "");
  co_return request != nullptr;
}

// A GET whose failure reaches `failed` with the reply body; null then.
engine::Task<std::unique_ptr<QamRequest>> Fetch(std::string pathAndQuery, SupabaseSquadClient::Failed failed) {
  auto request = New("GET", pathAndQuery, std::nullopt);
  // Adapts failed to the callback type Exchange expects. Success does not pass through it: the
  // caller gets the request and reports the result itself.
  QamDone fetchDone = QamReply::FailureOnly(std::move(failed));
  co_return co_await SupabaseRequest::Exchange(std::move(request), std::move(fetchDone));
}

// The user id is read when the body is built, so the membership goes to whoever the session names
// at that step.
std::string MemberBody(const std::string& squadId) {
  SupabaseSquadClient::MemberCreate member;
  member.squad_id = squadId;
  member.user_id = SupabaseSession::UserId();
  return QamJson::Write(member);
}

}  // namespace

std::string SupabaseSquadClient::ExactPattern(std::string_view name) {
  std::string pattern;
  for (char c : name) {
    // In an ilike pattern "_" stands for any one character and "%" for any run. Without the
    // backslash a search for "a_b" would also find "axb"; as "a\_b" it does not.
    if (c == '\\' || c == '%' || c == '_' || c == '*') pattern += '\\';
    pattern += c;
  }
  return pattern;
}

engine::Routine SupabaseSquadClient::UpsertDirectory(std::optional<std::string> displayName,
                                                     std::optional<std::string> characterId, QamDone done) {
  if (!SupabaseSession::IsSignedIn()) {
    QamReply::Finish(done, false, std::string(NotSignedIn));
    co_return;
  }
  DirectoryPlayer entry;
  entry.user_id = SupabaseSession::UserId();
  entry.display_name = displayName.value_or("");
  entry.character_id = characterId.value_or("");
  std::string json = QamJson::Write(entry);
  // on_conflict with merge-duplicates turns the insert into an update when the user already has a
  // row. Since an absent name or character is written as "", leaving one out overwrites the stored
  // value.
  co_await Write("POST", "/rest/v1/player_directory?on_conflict=user_id", std::move(json),
                 "resolution=merge-duplicates,return=minimal", std::move(done));
}

engine::Routine SupabaseSquadClient::FindPlayerByName(std::optional<std::string> displayName,
                                                      std::function<void(const std::optional<DirectoryPlayer>&)> found,
                                                      Failed failed) {
  if (!SupabaseSession::IsSignedIn()) {
    if (failed) failed(std::string(NotSignedIn));
    co_return;
  }
  // The order is trim, pattern, then URL escape: " a_b " becomes "a_b", then "a\_b", then
  // "a%5C_b". Escaping for the URL first would let the pattern step put backslashes before its "%"
  // signs.
  std::string path = "/rest/v1/player_directory?display_name=ilike." +
                     Q(ExactPattern(engine::Trim(displayName.value_or("")))) +
                     "&select=user_id,display_name,character_id&limit=1";
  auto request = co_await Fetch(std::move(path), std::move(failed));
  if (!request) co_return;
  const auto rows = QamJson::ReadRows<DirectoryPlayer>(request->text());
  // Finding nobody is an answer and not a failure: an empty or unreadable reply calls found with
  // none, and failed stays silent.
  if (found) found(rows && !rows->empty() ? std::optional<DirectoryPlayer>(rows->front()) : std::nullopt);
}

engine::Routine SupabaseSquadClient::CreateSquad(std::function<void(const std::string&)> created, Failed failed) {
  if (!SupabaseSession::IsSignedIn()) {
    if (failed) failed(std::string(NotSignedIn));
    co_return;
  }
  SquadCreate squad;
  squad.leader_user_id = SupabaseSession::UserId();
  auto request = New("POST", "/rest/v1/squads", QamJson::Write(squad));
  // Asks the server to send the inserted row back, since the new squad's id is read from it.
  request->SetHeader("Prefer", "return=representation");
  // failed is copied, not moved, because the missing-row check and the membership step may still
  // need it.
  QamDone createDone = QamReply::FailureOnly(failed);
  request = co_await SupabaseRequest::Exchange(std::move(request), std::move(createDone));
  if (!request) co_return;
  const auto rows = QamJson::ReadRows<SquadRow>(request->text());
  if (!rows || rows->empty()) {
    if (failed) failed(std::string(NoSquadReturned));
    co_return;
  }
  const std::string squadId = rows->front().id;
  request.reset();
  std::string json = MemberBody(squadId);
  QamDone insertDone = QamReply::FailureOnly(failed);
  const bool joined =
      co_await Write("POST", "/rest/v1/squad_members", std::move(json), "return=minimal", std::move(insertDone));
  // If the membership insert fails, failed has already been called and created is not, although
  // the squad row remains.
  if (joined && created) created(squadId);
}

engine::Routine SupabaseSquadClient::Invite(std::string squadId, std::string inviteeUserId, QamDone done) {
  // status keeps its default "pending", the value GetPendingInvites filters on.
  InviteCreate invite;
  invite.squad_id = std::move(squadId);
  invite.inviter_user_id = SupabaseSession::UserId();
  invite.invitee_user_id = std::move(inviteeUserId);
  std::string json = QamJson::Write(invite);
  co_await Write("POST", "/rest/v1/squad_invites", std::move(json), "return=minimal", std::move(done));
}

engine::Routine SupabaseSquadClient::GetPendingInvites(std::function<void(const std::vector<SquadInvite>&)> done,
                                                       Failed failed) {
  if (!SupabaseSession::IsSignedIn()) {
    if (failed) failed(std::string(NotSignedIn));
    co_return;
  }
  std::string path =
      "/rest/v1/squad_invites?invitee_user_id=eq." + Q(SupabaseSession::UserId()) + "&status=eq.pending&select=*";
  auto request = co_await Fetch(std::move(path), std::move(failed));
  if (!request) co_return;
  // An unreadable reply reaches done as an empty list, so the caller cannot tell it from having no
  // invitations.
  if (done) done(QamJson::ReadRows<SquadInvite>(request->text()).value_or(std::vector<SquadInvite>{}));
}

engine::Routine SupabaseSquadClient::RespondToInvite(std::optional<SquadInvite> invite, bool accept, QamDone done) {
  if (!invite) {
    QamReply::Finish(done, false, std::string(InviteMissing));
    co_return;
  }
  StatusPatch patch;
  patch.status = accept ? "accepted" : "declined";
  std::string path = "/rest/v1/squad_invites?id=eq." + Q(invite->id);
  std::string json = QamJson::Write(patch);
  // Declining reports the PATCH; accepting reports only a failed PATCH, then the membership insert. (The callback
  // is named first: GCC 12 destroys a lambda written inside a co_await expression twice.)
  QamDone patchDone = done;
  if (accept) {
    patchDone = [done](bool ok, const std::string& message) {
      if (!ok) QamReply::Finish(done, false, message);
    };
  }
  const bool patched = co_await Write("PATCH", std::move(path), std::move(json), "", std::move(patchDone));
  // Nothing is left to report here: patchDone has passed on a failed PATCH, or the result of
  // declining.
  if (!patched || !accept) co_return;
  std::string member = MemberBody(invite->squad_id);
  // This insert settles the outcome of accepting. If it fails, done gets the failure while the
  // invitation stays "accepted".
  co_await Write("POST", "/rest/v1/squad_members", std::move(member), "return=minimal", std::move(done));
}

engine::Routine SupabaseSquadClient::SetReady(std::string squadId, bool ready, QamDone done) {
  ReadyPatch patch;
  patch.is_ready = ready;
  // Both filters are needed: with the squad id alone the PATCH would set the flag of every member.
  std::string path = "/rest/v1/squad_members?squad_id=eq." + Q(squadId) + "&user_id=eq." + Q(SupabaseSession::UserId());
  std::string json = QamJson::Write(patch);
  co_await Write("PATCH", std::move(path), std::move(json), "", std::move(done));
}

engine::Routine SupabaseSquadClient::GetMembers(std::string squadId,
                                                std::function<void(const std::vector<SquadMember>&)> done,
                                                Failed failed) {
  // The selected columns are the fields of SquadMember.
  std::string path = "/rest/v1/squad_members?squad_id=eq." + Q(squadId) + "&select=squad_id,user_id,is_ready";
  auto request = co_await Fetch(std::move(path), std::move(failed));
  if (!request) co_return;
  if (done) done(QamJson::ReadRows<SquadMember>(request->text()).value_or(std::vector<SquadMember>{}));
}

engine::Routine SupabaseSquadClient::LeaveSquad(std::string squadId, QamDone done) {
  // DELETE removes each row that matches, so the user filter is what keeps the other members in
  // the squad.
  std::string path = "/rest/v1/squad_members?squad_id=eq." + Q(squadId) + "&user_id=eq." + Q(SupabaseSession::UserId());
  co_await Write("DELETE", std::move(path), std::nullopt, "", std::move(done));
}

}  // namespace Zor::Backend
