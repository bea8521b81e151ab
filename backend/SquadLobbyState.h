#pragma once
// SquadLobbyState: the persistent record of the player's current squad (id, leader flag, members). One instance
// survives scene loads on the object "SquadLobbyState"; a second component destroys its own object at creation.
#include <string>
#include <string_view>
#include <vector>

#include "backend/QamSquadClient.h"
#include "engine/core/Engine.h"

namespace Zor::Lobby {

class SquadLobbyState : public engine::Behaviour {
  ZOR_COMPONENT(SquadLobbyState)
 public:
  using Member = Backend::QamSquadClient::SquadMember;
  static constexpr std::string_view ObjectName = "SquadLobbyState";

  /// The live instance, or empty.
  static engine::Ref<SquadLobbyState> Instance();

  const std::string& SquadId() const { return squadId; }
  bool IsLeader() const { return isLeader; }
  /// Never missing: empty when there is no squad.
  const std::vector<Member>& Members() const { return members; }
  /// True when SquadId is not blank.
  bool HasSquad() const;
  /// True when Members is not empty and every member is ready.
  bool AllReady() const;

  /// Stores the id and the leader flag, empties Members, raises Changed.
  void SetSquad(std::string_view newSquadId, bool leader);
  /// Stores the members, raises Changed.
  void SetMembers(std::vector<Member> newMembers);
  /// Empty id, not leader, no members; raises Changed.
  void Clear();

  /// Raised by every setter.
  engine::Event<> Changed;

  void Awake() override;
  void OnDestroy() override;

  ZOR_FIELDS(squadId, isLeader, members)

 private:
  std::string squadId;
  bool isLeader = false;
  std::vector<Member> members;
};

}  // namespace Zor::Lobby
