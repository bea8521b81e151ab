#pragma once
// MatchProgressReporter: saves the local player's result of a match to the game API, once per match, as soon as it is
// known: the local player's elimination, an offline win, or the relay's winner declaration. The save runs in the
// background (the handlers return at once) under a 12 s guard and a request time-out of 10 s; the first result of a
// match wins while one is being saved or after one was saved, and a failed save leaves the reporter free for a later
// event of the same match (with the same room key online). When the player returns to the lobby while a save runs,
// PreservePendingSaveForSceneExit keeps the reporter alive across the scene change; it finishes there, makes the
// lobby reload the profile and destroys itself. Devices without a game session save nothing. Of several reporters of
// one match only the first subscribes, so a result is saved once. Main thread only.
#include <optional>
#include <string>
#include <string_view>

#include "backend/SupabaseProfileStore.h"
#include "engine/core/Engine.h"
#include "match/MatchManager.h"
#include "match/MatchParticipant.h"

namespace Zor::Backend {

class MatchProgressReporter : public engine::Behaviour {
  ZOR_COMPONENT(MatchProgressReporter)
 public:
  static constexpr std::string_view kObjectName = "MatchProgressReporter";
  /// The guard on one save, seconds of real time.
  static constexpr float kSaveTimeoutSeconds = 12.0f;
  /// Longest error text a failure line carries, in UTF-16 code units.
  static constexpr std::size_t kMaxErrorLength = 200;

  /// In a valid scene named "Match" (ignoring case): the scene's first reporter that is not finishing a save kept
  /// across a scene change (its sources refreshed, subscribed); else a new one on an object "MatchProgressReporter"
  /// (an existing one that carries no such kept reporter is reused). Elsewhere none.
  static MatchProgressReporter* EnsureInstalled();
  /// Start-up hook: EnsureInstalled.
  static void InstallAfterSceneLoad();
  /// The result key of a save: "room-" + the room id, or "offline-" + a fresh 32-digit GUID when the id is blank.
  static std::string ResultKey(std::string_view roomId);

  /// While a save runs (not yet saved, not yet kept): keeps the reporter alive across the next scene change and logs
  /// "ZOR progress: preserving pending save while returning to Lobby.".
  void PreservePendingSaveForSceneExit();
  /// Finds what is missing: the match manager, the store (added to this object when there is none), the local player.
  void ResolveRuntimeSources();

  /// How the last save of this reporter ended.
  struct SaveOutcome {
    bool saved = false;
    bool won = false;
    int placement = 0;
    int experienceDelta = 0;
    int rankDelta = 0;
    bool duplicate = false;
    std::string failure;  ///< why nothing was saved (empty when saved)
  };

  bool IsSaving() const { return saving; }
  /// None before a save ended.
  const std::optional<SaveOutcome>& LastOutcome() const { return lastOutcome_; }
  bool IsSaved() const { return saved; }
  bool IsPreserving() const { return preservePendingSaveAcrossSceneExit; }
  bool IsSubscribed() const { return subscribed; }

  /// Handlers on the match manager's events.
  void OnParticipantEliminated(BattleRoyale::MatchParticipant* participant, int placement);
  void OnMatchWon(BattleRoyale::MatchParticipant* winner);
  void OnNetworkWinnerDeclared(std::string winnerId);

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;

  engine::Ref<BattleRoyale::MatchManager> matchManager;
  engine::Ref<BattleRoyale::MatchParticipant> localParticipant;
  engine::Ref<SupabaseProfileStore> profileStore;
  /// The guard on one save (kSaveTimeoutSeconds; tests shorten it).
  float saveTimeoutSeconds = kSaveTimeoutSeconds;

  ZOR_FIELDS(matchManager, localParticipant, profileStore)

 private:
  void Subscribe();
  void Unsubscribe();
  void SaveResult(bool won, int placement);
  engine::Routine SaveRoutine(bool won, int placement);

  bool saved = false;
  bool saving = false;
  bool subscribed = false;
  bool preservePendingSaveAcrossSceneExit = false;
  engine::Ref<BattleRoyale::MatchManager> subscribedManager_;
  std::optional<SaveOutcome> lastOutcome_;
};

}  // namespace Zor::Backend
