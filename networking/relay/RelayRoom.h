#pragma once
// RelayRoom: one match room of the relay under the classic ruleset. It checks every record a client sends (the
// sender speaks only for its own player id, the bot authority for its bots), re-writes the records it passes on from
// their checked fields, batches snapshots per recipient, decides loot claims and driver seats, keeps the match clock,
// the bot authority and the match state, deals zone and frag damage itself and reports eliminations. A joiner gets
// what it missed. All timing comes from the injected clock; every operation is thread-safe (one lock per room).
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "backend/service/Clock.h"
#include "engine/math/Vector3.h"
#include "match/SafeZonePlan.h"
#include "match/SafeZoneTimeline.h"
#include "networking/NetworkDamageEvent.h"
#include "networking/NetworkEnvelope.h"
#include "networking/relay/RelayCounters.h"
#include "networking/relay/RelayDirectory.h"
#include "networking/relay/RelayPeer.h"
#include "networking/relay/RelayRateLimit.h"
#include "networking/relay/RelaySettings.h"

namespace Zor::Networking::Relay {

class RelayRoom {
 public:
  using LogSink = std::function<void(const std::string&)>;
  struct Connection;

  /// Why a room ended.
  enum class EndReason {
    None = 0,      ///< still running
    Finished = 1,  ///< the match finished a while ago
    Empty = 2,     ///< no connection for a while
    Aged = 3       ///< the room reached its age limit
  };

  RelayRoom(RelayRoomInfo info, const Backend::Service::Clock& clock, const RelaySettings& settings, LogSink log);
  ~RelayRoom();
  RelayRoom(const RelayRoom&) = delete;
  RelayRoom& operator=(const RelayRoom&) = delete;

  const std::string& matchId() const { return info_.matchId; }
  /// When the room stops being live at the game API (0: no limit known).
  std::int64_t EndsAtMs() const { return info_.endsAtMs; }

  /// Adds a connection of `userId` (a member of the room): an earlier connection of the same user is closed and
  /// replaced; the new one first gets the replay. `members` refreshes the room's member list. Null once the room
  /// has ended.
  std::shared_ptr<Connection> Join(const std::string& userId, std::shared_ptr<RelayPeer> peer, bool batching,
                                   const std::vector<std::string>& members);
  /// One text message of a connection.
  void OnText(const std::shared_ptr<Connection>& connection, std::string_view text);
  /// A binary message: closes the connection with 1003.
  void OnBinary(const std::shared_ptr<Connection>& connection);
  /// Any frame (a pong included) came from the connection.
  void OnHeard(const std::shared_ptr<Connection>& connection);
  /// The connection ended.
  void OnClosed(const std::shared_ptr<Connection>& connection);

  /// Runs the timers (clock start, lost players, pings, world and match state, bot zone damage, snapshot flushes,
  /// the room's end). Returns the end reason once the room has ended (its connections are closed then).
  EndReason Tick();

  // Read-outs (tests, logs).
  RelayCounters Counters() const;
  /// Logs the counters of a room still open when the relay stops ("stopped while open: ...").
  void LogStopped() const;
  std::string BotAuthority() const;
  bool ClockRunning() const;
  int AliveCount() const;
  int TotalCount() const;
  bool Finished() const;
  /// When the connection of `userId` was last heard from (relay clock), or none without a connection.
  std::optional<std::int64_t> HeardAtMs(std::string_view userId) const;
  /// The safe zone's circle on the room's clock (from the clock's start; meaningful once the clock started).
  BattleRoyale::SafeZoneTimeline::State Zone() const;

  struct Member;
  struct Bot;
  /// The message keys a client may send.
  enum class Key;

 private:
  using Message = std::shared_ptr<const std::string>;

  // Inbound.
  /// `payload` is the message's payload as it stands in the message (escaped), as are the handlers' below.
  void Dispatch(Connection& from, Key key, std::string_view payload);
  bool BadInput(Connection& from, std::string_view reason);
  bool RateAllows(Connection& from, Key key);
  void OnSnapshot(Connection& from, std::string_view payload);
  void OnBotSnapshot(Connection& from, std::string_view payload);
  void OnPassOn(Connection& from, Key key, std::string_view payload);
  void OnDetonate(Connection& from, std::string_view payload);
  void OnLootDrop(Connection& from, std::string_view payload);
  void OnLootClaim(Connection& from, std::string_view payload);
  void OnSeat(Connection& from, std::string_view payload);
  void OnVehicle(Connection& from, std::string_view payload);
  void OnDamage(Connection& from, std::string_view payload, bool fromBot);
  void OnZoneProbe(Connection& from, std::string_view payload);
  template <class Record>
  bool Decode(Connection& from, Key key, std::string_view payload, Record& out);

  // Outbound.
  void Send(Connection& to, const Message& message);
  void Broadcast(const Message& message, const Connection* except = nullptr);
  /// Visits every connection in the list, in order, while a visit may close the connection it visits.
  template <class Visit>
  void ForEachConnection(Visit&& visit);
  static Message MessageOf(std::string_view type, std::string_view payload);
  /// Queues the snapshot record for every connection but `except`, escaped for a message's payload string.
  template <class Record>
  void QueueSnapshot(const Record& record, const Connection& except);
  void Flush(Connection& to);
  /// Forgets the queued snapshots every connection has had.
  void TrimSnapshots();
  void SendReplay(Connection& to);
  void SendWorldState(Connection& to);
  void BroadcastWorldState();
  void MaybeBroadcastMatchState(bool periodic);
  bool MatchStateEligible(const Connection& to) const;
  /// `now`: what is queued for it is discarded and the close frame goes at once (a reader too slow).
  void CloseConnection(Connection& connection, int code, std::string_view reason, bool now = false);
  /// Takes a connection out of the room: its player is lost from now on (unless a newer connection replaced it).
  void Detach(Connection& connection);
  int CountAlive() const;
  int CountTotal() const;

  // Rules.
  void StartClock();
  bool Active() const;
  void UpdateFinished();
  void Eliminate(const std::string& victimId, std::string killerId);
  std::string KillerOf(const std::string& victimId) const;
  void NoteHit(const std::string& victimId, const std::string& attackerId);
  void FreeSeatsOf(const std::string& playerId);
  void DealDamage(const std::string& attackerId, const std::string& targetId, float damage,
                  const engine::Vector3& hitPoint, std::string_view sourceType, std::string_view sourceId, double t);
  /// Sends the record (re-written) to the target's connection, or the bot authority's for a bot, but never to
  /// `sender`.
  void DeliverDamage(const std::string& targetId, const NetworkDamageEvent& damage, const Connection* sender);
  BattleRoyale::SafeZoneTimeline::State ZoneNow() const;
  float ZoneDamagePerSecondAt(const engine::Vector3& position) const;
  void BotZoneDamage();
  void Log(const std::string& line) const;

  Member* FindMember(std::string_view id);
  Bot* FindBot(std::string_view id);
  Connection* AuthorityConnection();
  std::int64_t Now() const { return clock_.NowMs(); }

  mutable std::mutex mutex_;
  RelayRoomInfo info_;
  const Backend::Service::Clock& clock_;
  RelaySettings settings_;
  LogSink log_;
  BattleRoyale::SafeZonePlan zonePlan_;
  RelayCounters counters_;

  std::vector<std::unique_ptr<Member>> members_;  // in join order
  std::vector<std::unique_ptr<Bot>> bots_;        // in the order first seen
  // The members and bots by id (views of their ids; neither is ever removed).
  std::unordered_map<std::string_view, Member*> memberIndex_;
  std::unordered_map<std::string_view, Bot*> botIndex_;
  std::vector<std::shared_ptr<Connection>> connections_;
  std::string authorityId_;
  std::int64_t firstJoinMs_ = -1;
  std::int64_t clockStartMs_ = -1;
  std::int64_t nextWorldStateMs_ = 0;
  std::int64_t nextMatchStateMs_ = 0;
  std::int64_t nextBotZoneMs_ = 0;
  struct SentMatchState {
    bool sent = false;
    int alive = 0;
    int total = 0;
    bool finished = false;
    std::string winnerId;
  };
  SentMatchState lastMatchState_;  // the counts last sent, without the time stamp
  bool finished_ = false;
  std::int64_t finishedAtMs_ = -1;
  std::string winnerId_;
  std::int64_t emptySinceMs_ = -1;
  EndReason ended_ = EndReason::None;

  // Snapshot records queued for the connections' next flushes, in arrival order, once for all of them: a ring whose
  // entries keep their buffers. A connection's cursor is the sequence number of the first record it has not had.
  struct QueuedSnapshot {
    std::string escaped;     // the record's JSON text, escaped
    std::uint64_t from = 0;  // the sender's connection serial (it does not get its own record)
  };
  std::vector<QueuedSnapshot> snapshots_;
  std::size_t snapshotsHead_ = 0;  // ring index of the oldest record
  std::size_t snapshotsCount_ = 0;
  std::uint64_t snapshotsBase_ = 0;  // sequence number of the oldest record
  std::uint64_t nextSerial_ = 1;
  std::vector<const std::string*> flushing_;  // the records of the flush under way
  std::string inboundType_;     // the type of the message being handled (its buffer kept)
  std::string inboundScratch_;  // its payload decoded, when it cannot be read escaped (its buffer kept)
  struct Inbound;
  std::unique_ptr<Inbound> inbound_;  // the kept records of the frequent messages

  std::unordered_map<std::string, std::string> seats_;  // vehicle id -> holder
  std::unordered_map<std::string, std::string> claims_;  // loot id -> winner
  std::vector<std::string> acceptedClaims_;              // "loot_claimed" payloads, in the order decided
  std::vector<std::pair<std::string, std::string>> drops_;  // (loot id, payload) of drops not claimed yet
  std::unordered_set<std::string> dropIds_;
  std::unordered_set<std::string> detonated_;                // frags already dealt (thrower and grenade id)
  std::unordered_map<std::string, double> lastStamps_;       // attacker + "\n" + victim -> last damage stamp
};

}  // namespace Zor::Networking::Relay
