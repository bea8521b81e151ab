#pragma once
// KillFeedController: the kill feed at the top right of the match screen: the last four eliminations announced on
// the kill feed bus, newest on top, each for five seconds of unscaled time, coloured by whether the local player was
// the killer (LocalWin) or the victim (LocalLoss). Lives on its own object "QAM_KillFeedRuntime" with its canvas
// "QAM_KillFeedCanvas" (sort order 92, display only) as a child. Subscribed to both bus events while enabled. Names
// are shown literally (no markup). Main thread only.
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/math/Color.h"
#include "engine/ui/Text.h"

namespace Zor::BattleRoyale {
class MatchParticipant;
}

namespace Zor::Hud {

class KillFeedController : public engine::Behaviour {
  ZOR_COMPONENT(KillFeedController)
 public:
  enum class EntryTone : int {
    Normal = 0,     ///< someone else's elimination
    LocalWin = 1,   ///< the local player is the killer
    LocalLoss = 2,  ///< the local player is the victim
  };
  struct Entry {
    std::string text;
    float createdAt = 0.0f;  ///< unscaled seconds
    EntryTone tone = EntryTone::Normal;
  };

  static constexpr std::string_view kObjectName = "QAM_KillFeedRuntime";
  static constexpr std::string_view kCanvasName = "QAM_KillFeedCanvas";
  static constexpr int kSortingOrder = 92;
  static constexpr int kRowCount = 4;
  static constexpr engine::Color kLocalWinColor{1.0f, 0.82f, 0.24f, 1.0f};
  static constexpr engine::Color kLocalLossColor{1.0f, 0.32f, 0.26f, 1.0f};
  static constexpr engine::Color kNormalColor{1.0f, 1.0f, 1.0f, 1.0f};

  /// Start-up hook: in a valid scene named "Match" (ignoring case), the first controller or a new "QAM_KillFeedRuntime"
  /// with one, its rows ensured.
  static void InstallAfterSceneLoad();

  /// Builds the canvas (reusing an object named "QAM_KillFeedCanvas") and four fresh rows unless RuntimeReady.
  void EnsureRuntimeRows();
  /// Adds the line killer + "  →  " + victim; the oldest entries beyond four are dropped.
  void AddEntry(std::string_view killerName, std::string_view victimName, EntryTone tone);

  /// Entries queued (on show).
  int VisibleEntryCount() const { return static_cast<int>(entries_.size()); }
  int RowCapacity() const { return static_cast<int>(rows.size()); }
  /// Four row slots, none empty.
  bool RuntimeReady() const;
  const std::deque<Entry>& Entries() const { return entries_; }

  /// A local report: the killer's name or "ZONE" (translated), the victim's or "Player".
  void OnKillReported(BattleRoyale::MatchParticipant* killer, BattleRoyale::MatchParticipant* victim);
  /// A relayed report of two short ids; blank names become "Player".
  void OnNetworkKillReported(std::string killerName, std::string victimName);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  std::vector<engine::Ref<engine::Text>> rows = std::vector<engine::Ref<engine::Text>>(kRowCount);
  float entryLifetime = 5.0f;  ///< unscaled seconds an entry stays

  ZOR_FIELDS(rows, entryLifetime)

 private:
  void Refresh();

  std::deque<Entry> entries_;
};

}  // namespace Zor::Hud
