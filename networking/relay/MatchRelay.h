#pragma once
// MatchRelay: the match relay's rooms and who may join them. The server core hands it each upgrade request of
// "/ws" (Admit, run off the network threads since it asks the store), then each accepted socket (Open) and that
// socket's messages; a timer calls Tick. Rooms live in memory; one is made by its first connection and forgotten
// when it ends. The rulesets "classic" (RelayRoom) and "combat_v1" (RelayCombatRoom) are served, the room's ruleset
// coming from the directory's room lookup. "/relay/ws" is the same handler as "/ws".
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/service/Clock.h"
#include "networking/relay/RelayCombatRoom.h"
#include "networking/relay/RelayCounters.h"
#include "networking/relay/RelayDirectory.h"
#include "networking/relay/RelayPeer.h"
#include "networking/relay/RelayRoom.h"
#include "networking/relay/RelaySettings.h"

namespace Zor::Networking::Relay {

/// One accepted socket: what its messages and its end are handed to. In local test mode a socket is bound to a
/// player by its first record; until then it holds only its room and its peer.
class RelayClient {
 public:
  RelayClient(std::shared_ptr<RelayRoom> room, std::shared_ptr<RelayRoom::Connection> connection)
      : matchId_(room->matchId()), room_(std::move(room)), connection_(std::move(connection)) {}
  RelayClient(std::shared_ptr<RelayCombatRoom> room, std::shared_ptr<RelayCombatRoom::Connection> connection)
      : matchId_(room->matchId()), combatRoom_(std::move(room)), combatConnection_(std::move(connection)) {}
  /// An unbound socket of local test mode.
  RelayClient(std::shared_ptr<RelayRoom> room, std::shared_ptr<RelayPeer> unboundPeer, bool batching)
      : matchId_(room->matchId()), room_(std::move(room)), unboundPeer_(std::move(unboundPeer)), batching_(batching) {}

  void OnText(std::string_view text) {
    if (!Bound(text)) return;
    if (room_) room_->OnText(connection_, text);
    else if (combatRoom_) combatRoom_->OnText(combatConnection_, text);
  }
  void OnBinary() {
    if (!Bound(std::string_view())) return;
    if (room_) room_->OnBinary(connection_);
    else if (combatRoom_) combatRoom_->OnBinary(combatConnection_);
  }
  /// Any frame, a pong included.
  void OnHeard() {
    if (!Bound(std::nullopt)) return;
    if (room_) room_->OnHeard(connection_);
    else if (combatRoom_) combatRoom_->OnHeard(combatConnection_);
  }
  /// The socket ended.
  void OnClosed() {
    if (!Bound(std::nullopt)) return;
    if (room_) room_->OnClosed(connection_);
    else if (combatRoom_) combatRoom_->OnClosed(combatConnection_);
  }
  const std::string& matchId() const { return matchId_; }

 private:
  /// Whether the socket is bound to a player. An unbound one is bound by `firstText` (a text message) to its
  /// record's player id, or closed with 1008 when the record names none (1003 for a binary one, `firstText` empty
  /// view); other frames (none) leave it unbound.
  bool Bound(std::optional<std::string_view> firstText);

  std::string matchId_;
  std::shared_ptr<RelayRoom> room_;
  std::shared_ptr<RelayRoom::Connection> connection_;
  std::shared_ptr<RelayCombatRoom> combatRoom_;
  std::shared_ptr<RelayCombatRoom::Connection> combatConnection_;
  std::mutex bindMutex_;
  std::shared_ptr<RelayPeer> unboundPeer_;
  bool batching_ = false;
};

class MatchRelay {
 public:
  using LogSink = std::function<void(const std::string&)>;
  /// The path the relay serves, and the same under the game host's "/relay" prefix.
  static constexpr std::string_view kPath = "/ws";
  static constexpr std::string_view kPrefixedPath = "/relay/ws";

  /// The decision on one upgrade request.
  struct Admission {
    int status = 404;        ///< 101 accepts; 400, 401, 403 or 404 refuse (no socket)
    std::string reason;      ///< for the refusal's body and the log
    std::string userId;
    RelayRoomInfo room;
    bool batching = false;   ///< the client takes "snapshot_batch" ("snapshotBatch=1")
  };

  MatchRelay(RelayDirectory& directory, const Backend::Service::Clock& clock, RelaySettings settings = {},
             LogSink log = {});
  ~MatchRelay();
  MatchRelay(const MatchRelay&) = delete;
  MatchRelay& operator=(const MatchRelay&) = delete;

  /// Decides on an upgrade request for `target` (path and query) with the value of its Authorization header:
  /// 400 without a match id or for a ruleset not served, 401 without a valid bearer token, 404 for a path other than
  /// "/ws" and "/relay/ws" or a room that is not live (or whose match has ended here), 403 for a user who is not a member.
  /// In local test mode an upgrade without an Authorization header is admitted (101, no user id) to a classic room.
  Admission Admit(std::string_view target, std::string_view authorization);
  /// Binds an admitted socket to its room (made by the first one) and sends it the replay. Null when the room has
  /// just ended: close the socket with 1000.
  std::shared_ptr<RelayClient> Open(const Admission& admitted, std::shared_ptr<RelayPeer> peer);
  /// Runs every room's timers and forgets the rooms that ended.
  void Tick();
  /// The same for the rooms whose match id `mine` takes (called without the relay's lock held); the others are left
  /// to another caller's Tick.
  void Tick(const std::function<bool(std::string_view matchId)>& mine);

  std::size_t RoomCount() const;
  /// The room of a match id, or null (tests, logs).
  std::shared_ptr<RelayRoom> Room(std::string_view matchId) const;
  /// The "combat_v1" room of a match id, or null (tests, logs).
  std::shared_ptr<RelayCombatRoom> CombatRoom(std::string_view matchId) const;

 private:
  /// The room of `info`'s match id in `rooms`, made when missing; null once that match has ended here.
  template <class RoomT>
  std::shared_ptr<RoomT> RoomFor(std::map<std::string, std::shared_ptr<RoomT>, std::less<>>& rooms,
                                const RelayRoomInfo& info);
  /// Runs the timers of the rooms `live` taken from `rooms` (that `mine` takes, when set) and forgets the ones that
  /// ended.
  template <class RoomT>
  void TickAll(std::map<std::string, std::shared_ptr<RoomT>, std::less<>>& rooms,
               const std::vector<std::shared_ptr<RoomT>>& live, const std::function<bool(std::string_view)>& mine);

  RelayDirectory& directory_;
  const Backend::Service::Clock& clock_;
  RelaySettings settings_;
  LogSink log_;
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<RelayRoom>, std::less<>> rooms_;
  std::map<std::string, std::shared_ptr<RelayCombatRoom>, std::less<>> combatRooms_;
  std::map<std::string, std::int64_t, std::less<>> ended_;  // match id -> when its room stops being live anyway
};

}  // namespace Zor::Networking::Relay
