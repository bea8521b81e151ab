/*
 * Watches the match for the local player's result and saves it through the profile store. The
 * manager's events lead to SaveResult, which checks session and sources and starts SaveRoutine;
 * that routine awaits the store under a time limit and leaves its outcome in lastOutcome_. The
 * flags subscribed, saving, saved and preservePendingSaveAcrossSceneExit link these steps. Sources
 * are looked up repeatedly, so a manager or participant that appears late is still found. A save
 * pending at scene exit can keep its object alive until it ends.
 */
#include "backend/MatchProgressReporter.h"

#include <algorithm>
#include <string>

#include "backend/LobbyProfileSync.h"
#include "backend/QamGameSession.h"
#include "backend/QamMatchRoomClient.h"
#include "engine/crypto/Guid.h"
#include "engine/text/Text.h"
#include "hud/KillFeedBus.h"

namespace Zor::Backend {
namespace {

bool ActiveSceneIs(std::string_view name) {
  const engine::Scene scene = engine::SceneManager::GetActiveScene();
  return scene.isValid() && engine::EqualsIgnoreCase(scene.name(), name);
}

/// The error text of a failed save: capped, and never the session's token.
std::string ErrorText(std::string_view message) {
  std::string text(message);
  const std::string& token = QamGameSession::AccessToken();
  // Replaced before the cut: cutting first could leave the start of a token that no longer matches
  // the whole one.
  if (!engine::IsBlank(token)) text = engine::Replace(text, token, "<token>");
  return engine::Utf16Left(text, MatchProgressReporter::kMaxErrorLength);
}

}  // namespace

MatchProgressReporter* MatchProgressReporter::EnsureInstalled() {
  if (!ActiveSceneIs("Match")) return nullptr;
  for (auto* reporter : engine::FindObjectsOfType<MatchProgressReporter>()) {
    // One kept alive across a return to the lobby belongs to the match it is still saving.
    if (!reporter || reporter->preservePendingSaveAcrossSceneExit) continue;
    reporter->ResolveRuntimeSources();
    reporter->Subscribe();
    return reporter;
  }
  engine::GameObject* host = nullptr;
  for (auto* candidate : engine::GameObject::FindAll(kObjectName, false)) {
    // An object that already has a reporter may be one kept alive for an older save. That reporter
    // destroys its whole object when done and would take a new one on it along.
    if (!candidate->GetComponent<MatchProgressReporter>()) {
      host = candidate;
      break;
    }
  }
  if (!host) host = engine::GameObject::Create(std::string(kObjectName));
  return host->AddComponent<MatchProgressReporter>().get();
}

void MatchProgressReporter::InstallAfterSceneLoad() { EnsureInstalled(); }

std::string MatchProgressReporter::ResultKey(std::string_view roomId) {
  // Without a room each call makes a new key, while a room gives the same key every time: room
  // "42" becomes "room-42".
  if (engine::IsBlank(roomId)) return "offline-" + engine::Guid::NewGuid().ToStringN();
  return "room-" + std::string(roomId);
}

void MatchProgressReporter::Awake() { ResolveRuntimeSources(); }

void MatchProgressReporter::OnEnable() {
  ResolveRuntimeSources();
  Subscribe();
}

// Repeats the work of OnEnable for a manager that did not exist then; once subscribed, Subscribe
// returns at once.
void MatchProgressReporter::Start() {
  ResolveRuntimeSources();
  Subscribe();
}

void MatchProgressReporter::OnDisable() { Unsubscribe(); }

void MatchProgressReporter::ResolveRuntimeSources() {
  if (!matchManager) {
    auto instance = BattleRoyale::MatchManager::Instance();
    matchManager = instance ? instance.get() : engine::FindObjectOfType<BattleRoyale::MatchManager>();
  }
  if (!profileStore) {
    profileStore = GetComponent<SupabaseProfileStore>();
    if (!profileStore) profileStore = gameObject()->AddComponent<SupabaseProfileStore>();
  }
  BattleRoyale::MatchParticipant* held = localParticipant.get();
  // A participant that is gone or is no longer the local player is dropped and searched for again;
  // with no match the reference stays empty.
  if (!held || !held->IsLocalPlayer()) {
    localParticipant = nullptr;
    for (auto* participant : engine::FindObjectsOfType<BattleRoyale::MatchParticipant>()) {
      if (participant && participant->IsLocalPlayer()) {
        localParticipant = participant;
        break;
      }
    }
  }
}

void MatchProgressReporter::Subscribe() {
  if (subscribed) return;
  ResolveRuntimeSources();
  BattleRoyale::MatchManager* manager = matchManager.get();
  // Stays unsubscribed, so a later call can try again once a manager exists.
  if (!manager) return;
  // One reporter per match: a second one (the start-up fixups add one to the manager's object when the assembler has
  // already made its own) stays unsubscribed, so a result is never saved twice.
  for (auto* other : engine::FindObjectsOfType<MatchProgressReporter>()) {
    if (other != this && other->subscribed && !other->preservePendingSaveAcrossSceneExit &&
        other->subscribedManager_.get() == manager) {
      return;
    }
  }
  manager->ParticipantEliminated.Add(this, &MatchProgressReporter::OnParticipantEliminated);
  manager->MatchWon.Add(this, &MatchProgressReporter::OnMatchWon);
  manager->NetworkWinnerDeclared.Add(this, &MatchProgressReporter::OnNetworkWinnerDeclared);
  // Remembered apart from matchManager, which may be resolved anew, so that Unsubscribe removes
  // the handlers from the manager that received them.
  subscribedManager_ = manager;
  subscribed = true;
}

void MatchProgressReporter::Unsubscribe() {
  if (subscribed) {
    if (BattleRoyale::MatchManager* manager = subscribedManager_.get()) {
      manager->ParticipantEliminated.Remove(this, &MatchProgressReporter::OnParticipantEliminated);
      manager->MatchWon.Remove(this, &MatchProgressReporter::OnMatchWon);
      manager->NetworkWinnerDeclared.Remove(this, &MatchProgressReporter::OnNetworkWinnerDeclared);
    }
  }
  subscribedManager_ = nullptr;
  subscribed = false;
}

void MatchProgressReporter::PreservePendingSaveForSceneExit() {
  // Applies only while a save is running, and once. SaveRoutine later clears the flag and destroys
  // the object, which no scene load will do after DontDestroyOnLoad.
  if (!saving || saved || preservePendingSaveAcrossSceneExit) return;
  preservePendingSaveAcrossSceneExit = true;
  engine::DontDestroyOnLoad(gameObject());
  engine::Log::Info("ZOR progress: preserving pending save while returning to Lobby.");
}

void MatchProgressReporter::OnParticipantEliminated(BattleRoyale::MatchParticipant* participant, int placement) {
  if (!participant || !participant->IsLocalPlayer()) return;
  SaveResult(false, std::max(1, placement));
}

void MatchProgressReporter::OnMatchWon(BattleRoyale::MatchParticipant* winner) {
  BattleRoyale::MatchManager* manager = matchManager.get();
  // In a network match a win seen locally does not decide; the result comes through
  // OnNetworkWinnerDeclared.
  if (manager && manager->NetworkAuthoritative()) return;
  if (!winner || !winner->IsLocalPlayer()) return;
  SaveResult(true, 1);
}

void MatchProgressReporter::OnNetworkWinnerDeclared(std::string winnerId) {
  if (!QamGameSession::IsAuthenticated()) return;
  if (!engine::IsBlank(winnerId) && winnerId == QamGameSession::UserId()) {
    SaveResult(true, 1);
    return;
  }
  BattleRoyale::MatchParticipant* local = localParticipant.get();
  // Someone else was declared winner, so the local player cannot be first: a placement of 0 or 1
  // becomes 2, while 5 stays 5. With no participant it is 2 as well.
  SaveResult(false, std::max(2, local ? local->Placement() : 2));
}

void MatchProgressReporter::SaveResult(bool won, int placement) {
  // The first result wins: after an elimination is saved, the later winner declaration is ignored.
  // A failed save leaves both flags down, so another event may start a new attempt.
  if (saved || saving) return;
  if (!QamGameSession::IsAuthenticated()) return;
  ResolveRuntimeSources();
  if (!profileStore || !localParticipant) return;
  saving = true;
  // With no coroutine running, nothing else would lower the flag, and later results would be
  // refused.
  if (!StartCoroutine(SaveRoutine(won, placement))) saving = false;
}

engine::Routine MatchProgressReporter::SaveRoutine(bool won, int placement) {
  // Lives in the coroutine's frame, so the token stays valid for the whole await.
  engine::CancellationTokenSource guard;
  guard.CancelAfter(saveTimeoutSeconds);
  // Room and kills come from static state that can change while the save waits, so they are read
  // before the await.
  const auto& room = QamMatchRoomClient::LastRoom();
  const std::string roomId = room ? room->id : std::string();
  const int kills = Hud::KillFeedBus::LocalPlayerKills();
  const std::string key = ResultKey(roomId);
  SaveOutcome outcome;
  outcome.won = won;
  outcome.placement = std::max(1, placement);
  try {
    SupabaseProfileStore* store = profileStore.get();
    // Caught by the last handler below, so a missing store is recorded as a failure and the
    // clean-up still runs.
    if (!store) throw std::runtime_error("the profile store is gone");
    auto profile =
        co_await store->ReportMatchResultAsync(won, kills, std::max(1, placement), roomId, key, guard.Token());
    saved = profile.has_value();
    if (saved) engine::Log::Info("ZOR progress: match result saved to QAM server successfully.");
    // Fetched again because the store may have been destroyed during the await.
    if (SupabaseProfileStore* done = profileStore.get(); done && done->LastResultReply()) {
      const auto& reply = *done->LastResultReply();
      outcome.experienceDelta = reply.xp_delta;
      outcome.rankDelta = reply.rank_delta;
      outcome.duplicate = reply.duplicate;
      if (!saved) outcome.failure = reply.error.empty() ? "the reply held no profile" : ErrorText(reply.error);
    }
    outcome.saved = saved;
    if (ActiveSceneIs("Lobby")) {
      // The player went back while the save ran: the lobby shows the new totals.
      if (auto* sync = engine::FindObjectOfType<LobbyProfileSync>()) sync->LoadRuntimeProfile();
    }
  } catch (const engine::OperationCanceled&) {
    // The guard's cancellation ends here and a timeout thrown by the call in the next handler;
    // both give the same outcome and a warning, as the match goes on either way.
    outcome.failure = "the save timed out";
    engine::Log::Warning("ZOR progress: save timed out; gameplay will continue without blocking the results screen.");
  } catch (const engine::TimeoutError&) {
    outcome.failure = "the save timed out";
    engine::Log::Warning("ZOR progress: save timed out; gameplay will continue without blocking the results screen.");
  } catch (const std::exception& e) {
    outcome.failure = ErrorText(e.what());
    engine::Log::Error("Failed to save match progress: " + ErrorText(e.what()));
  }
  // Reached after success and after each handled failure. The outcome is stored before saving is
  // lowered, so whoever sees the save finished also finds its result.
  lastOutcome_ = std::move(outcome);
  saving = false;
  if (preservePendingSaveAcrossSceneExit) {
    preservePendingSaveAcrossSceneExit = false;
    // Comes last, as no member may be used once the object is destroyed.
    engine::Destroy(gameObject());
  }
}

}  // namespace Zor::Backend
