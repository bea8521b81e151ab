#pragma once
// MatchRoomState: the persistent record of the current online match room. A match id that is not blank (HasMatch)
// is the system's online switch. One instance lives on the object "MatchRoomState" and survives scene loads; a
// second component destroys its own object when it is created. The static accessors answer for the instance, or
// empty/zero when there is none.
#include <string>
#include <string_view>

#include "engine/core/Engine.h"

namespace Zor::Backend {

class MatchRoomState : public engine::Behaviour {
  ZOR_COMPONENT(MatchRoomState)
 public:
  /// The name of the object that carries the state; code finds or creates it by this name.
  static constexpr std::string_view ObjectName = "MatchRoomState";

  /// The live instance, or empty.
  static engine::Ref<MatchRoomState> Instance();
  /// The live instance, made first (a new object "MatchRoomState" with the component) when there is none.
  static engine::Ref<MatchRoomState> FindOrCreate();
  static std::string MatchId();
  static std::string Mode();
  static std::string Region();
  static int MaxPlayers();
  static int MemberCount();
  /// True when MatchId is not blank.
  static bool HasMatch();

  /// Sets the five fields (negative counts become 0) and raises Changed.
  void SetMatch(std::string_view newMatchId, std::string_view newMode, std::string_view newRegion, int newMaxPlayers,
                int newMemberCount);
  /// Empties the strings, zeroes the counts and raises Changed.
  void Clear();

  const std::string& matchId() const { return matchId_; }
  const std::string& mode() const { return mode_; }
  const std::string& region() const { return region_; }
  int maxPlayers() const { return maxPlayers_; }
  int memberCount() const { return memberCount_; }

  /// Raised by every SetMatch and Clear, also when nothing changed.
  engine::Event<> Changed;

  void Awake() override;
  void OnDestroy() override;

  ZOR_FIELDS(matchId_, mode_, region_, maxPlayers_, memberCount_)

 private:
  std::string matchId_;
  std::string mode_;
  std::string region_;
  int maxPlayers_ = 0;
  int memberCount_ = 0;
};

}  // namespace Zor::Backend
