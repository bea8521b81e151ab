/*
 * Relays one match between its clients: a text message is checked against rate limits, ownership
 * and room state, then passed on re-encoded or answered with the room's own decision. OnText reads
 * the envelope and Dispatch picks the handler, which updates members, bots, seats or loot before
 * it sends. Player and bot snapshots instead wait in one shared ring, from which Tick flushes each
 * connection at its own times. Tick also drives the late clock start, pings, lost players, bot
 * zone damage and the room's end, so it has to be called regularly. Methods that lock mutex_ are
 * the entry points; the others rely on their caller holding it.
 */
#include "networking/relay/RelayRoom.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <type_traits>

#include "match/SafeZoneTimeline.h"
#include "networking/NetworkAppearanceEvent.h"
#include "networking/NetworkBotAuthorityEvent.h"
#include "networking/NetworkDamageEvent.h"
#include "networking/NetworkEliminationEvent.h"
#include "networking/NetworkEnvelope.h"
#include "networking/NetworkFireEvent.h"
#include "networking/NetworkLootClaimEvent.h"
#include "networking/NetworkLootDropEvent.h"
#include "networking/NetworkMatchState.h"
#include "networking/NetworkMessageKeys.h"
#include "networking/NetworkPlayerSnapshot.h"
#include "networking/NetworkSeatEvent.h"
#include "networking/NetworkThrowableDetonateEvent.h"
#include "networking/NetworkThrowableEvent.h"
#include "networking/NetworkVehicleSnapshot.h"
#include "networking/NetworkWorldState.h"
#include "networking/NetworkZoneProbe.h"
#include "networking/wire/NetworkWireCodec.h"
#include "player/FragFalloff.h"

namespace Zor::Networking::Relay {

using Codec = NetworkWireCodec;
using Keys = NetworkMessageKeys;

/// The message keys a client may send, in the order of the rate-limit table.
enum class RelayRoom::Key {
  Snapshot = 0,
  BotSnapshot,
  Fire,
  Damage,
  BotDamage,
  Throwable,
  ThrowableDetonate,
  Vehicle,
  Seat,
  LootClaim,
  LootDrop,
  Appearance,
  ZoneProbe,
  Count
};

namespace {

// Count stands last in Key, so its value is the number of keys before it.
constexpr std::size_t kKeyCount = static_cast<std::size_t>(RelayRoom::Key::Count);  // NOLINT

// Has to keep the order of Key: OnText turns the position found here straight into a Key, so a
// swapped pair would send payloads to the wrong handlers, and a missing entry would leave an empty
// name at the end.
constexpr std::array<std::string_view, kKeyCount> kKeyNames = {
    Keys::Snapshot, Keys::BotSnapshot, Keys::Fire,     Keys::Damage,    Keys::BotDamage,
    Keys::Throwable, Keys::ThrowableDetonate, Keys::Vehicle, Keys::Seat, Keys::LootClaim,
    Keys::LootDrop, Keys::Appearance, Keys::ZoneProbe,
};

// The one kind of detonation that OnDetonate turns into damage; the others are only passed on.
constexpr int kFragKind = 0;

// Accepts "bot:" followed by at least one decimal digit: "bot:7" passes, "bot:" and "bot:7a" do
// not. The number is not parsed, so its length has no limit here.
bool IsBotId(std::string_view id) {
  if (id.size() <= 4 || id.substr(0, 4) != "bot:") return false;
  for (char c : id.substr(4))
    if (c < '0' || c > '9') return false;
  return true;
}

double Seconds(std::int64_t ms) { return static_cast<double>(ms) / 1000.0; }

std::string Escaped(std::string_view id) { return Codec::EscapeForLog(id); }

}  // namespace

// What belongs to one socket. A user who reconnects gets a new one, so rate limits, bad inputs and
// the snapshot cursor start afresh, while Member keeps what has to outlast the socket.
struct RelayRoom::Connection {
  std::string userId;
  Member* member = nullptr;  // the room's member of userId (members are never removed)
  std::shared_ptr<RelayPeer> peer;
  bool batching = true;
  // Cleared by Detach and never set again. A Send can close the connection it sends to, so code
  // that goes on using one after a Send has to look at this first.
  bool open = true;
  std::int64_t lastHeardMs = 0;
  std::int64_t lastPingMs = -1;
  // When it was first sent a world state with the clock running, -1 before that;
  // MatchStateEligible counts its delay from here.
  std::int64_t firstClockedWorldStateMs = -1;
  std::int64_t nextFlushMs = 0;
  std::uint64_t serial = 0;          // the room's number of this connection, never reused
  std::uint64_t snapshotCursor = 0;  // the first queued snapshot record not flushed to it yet
  // Times of its recent bad messages, oldest first, trimmed by BadInput.
  std::deque<std::int64_t> badInputs;
  // Indexed by Key, so a flood of one message type uses up no other type's allowance.
  std::array<RelayRateLimit, kKeyCount> limits;
};

// A user who has joined at least once, connected or not. Held by unique_ptr in members_, so the
// raw pointers in memberIndex_ and Connection stay valid when that vector grows.
struct RelayRoom::Member {
  std::string id;
  bool alive = true;
  // As last reported in a snapshot; empty before the first one, and then neither blasts nor the
  // zone deal damage.
  std::optional<engine::Vector3> position;
  std::shared_ptr<Connection> connection;
  // When its connection ended. It is -1 while connected and again once Tick has dealt with the
  // loss, so one loss is handled once.
  std::int64_t lostSinceMs = -1;
  std::int64_t lastProbeMs = -1;
  // The vehicle it holds, empty for none. seats_ maps the other way, from vehicle to holder, and
  // the two have to change together.
  std::string seat;
  std::string appearance;  // the last appearance payload, re-written
  std::string lastAttackerId;
  std::int64_t lastHitMs = -1;
};

// Created by the first snapshot that names it. It has no connection of its own: damage to it goes
// to the authority's client.
struct RelayRoom::Bot {
  std::string id;
  bool alive = true;
  std::optional<engine::Vector3> position;
  std::string lastAttackerId;
  std::int64_t lastHitMs = -1;
};

/// The records of the most frequent messages, read into kept ones whose buffers are reused.
struct RelayRoom::Inbound {
  // Shared by player and bot snapshots, so whatever has to last is copied out before the next
  // message is decoded.
  NetworkPlayerSnapshot snapshot;
  NetworkFireEvent fire;
};

RelayRoom::RelayRoom(RelayRoomInfo info, const Backend::Service::Clock& clock, const RelaySettings& settings,
                     LogSink log)
    : info_(std::move(info)),
      clock_(clock),
      settings_(settings),
      log_(std::move(log)),
      inbound_(std::make_unique<Inbound>()) {}

// Defaulted here and not in the header, because the unique_ptr members can only delete Member, Bot
// and Inbound where those types are complete.
RelayRoom::~RelayRoom() = default;

void RelayRoom::Log(const std::string& line) const {
  if (log_) log_("relay room " + Escaped(info_.matchId) + ": " + line);
}

RelayRoom::Member* RelayRoom::FindMember(std::string_view id) {
  const auto it = memberIndex_.find(id);
  return it == memberIndex_.end() ? nullptr : it->second;
}

RelayRoom::Bot* RelayRoom::FindBot(std::string_view id) {
  const auto it = botIndex_.find(id);
  return it == botIndex_.end() ? nullptr : it->second;
}

// Null before the first join and while the authority is away. The role stays with the first user
// who joined, so damage to bots has no receiver during such a gap.
RelayRoom::Connection* RelayRoom::AuthorityConnection() {
  Member* authority = FindMember(authorityId_);
  return authority && authority->connection && authority->connection->open ? authority->connection.get() : nullptr;
}

// ---- connections ----

std::shared_ptr<RelayRoom::Connection> RelayRoom::Join(const std::string& userId, std::shared_ptr<RelayPeer> peer,
                                                       bool batching, const std::vector<std::string>& members) {
  std::lock_guard lock(mutex_);
  // An ended room takes nobody in; the caller gets null.
  if (ended_ != EndReason::None) return nullptr;
  const std::int64_t now = Now();
  // Each join brings the current member list, and the check for a full room below uses the newest
  // one.
  info_.members = members;
  // A returning user finds the old Member again, with its life, seat and appearance as they were.
  Member* member = FindMember(userId);
  if (!member) {
    members_.push_back(std::make_unique<Member>());
    member = members_.back().get();
    member->id = userId;
    memberIndex_.emplace(member->id, member);
  }
  // One connection per user. Closing the old one marks the member as lost and, if it was the only
  // connection, the room as empty; both marks are cleared again below, so this has to come first.
  if (member->connection && member->connection->open) CloseConnection(*member->connection, 1000, "replaced");
  auto connection = std::make_shared<Connection>();
  connection->userId = userId;
  connection->member = member;
  connection->peer = std::move(peer);
  connection->batching = batching;
  connection->lastHeardMs = now;
  connection->nextFlushMs = now + settings_.snapshotFlushMs;
  connection->serial = nextSerial_++;
  connection->snapshotCursor = snapshotsBase_ + snapshotsCount_;  // nothing queued before it joined
  member->connection = connection;
  member->lostSinceMs = -1;
  connections_.push_back(connection);
  emptySinceMs_ = -1;
  if (firstJoinMs_ < 0) firstJoinMs_ = now;
  Log("user " + Escaped(userId) + " joined (" + std::to_string(connections_.size()) + " connected)");

  // The first user to join becomes the bot authority. The id is set before the replay, which then
  // already names it to the newcomer; the broadcast after it leaves the newcomer out, so nobody is
  // told twice.
  const bool newAuthority = authorityId_.empty();
  if (newAuthority) authorityId_ = userId;
  // If the replay overruns the backlog limit, the connection is closed in here and Join returns
  // one that is no longer open.
  SendReplay(*connection);
  if (newAuthority) {
    const NetworkBotAuthorityEvent authority{authorityId_, Seconds(now)};
    Broadcast(MessageOf(Keys::BotAuthority, Codec::Encode(authority)), connection.get());
  }
  // The clock starts once every member has joined.
  if (clockStartMs_ < 0) {
    // Counts everyone who has ever joined: with members A and B, A may have left again when B
    // arrives and the clock still starts. An empty list does not start it here; that is left to
    // the delay in Tick.
    bool all = !info_.members.empty();
    for (const auto& id : info_.members) all = all && FindMember(id) != nullptr;
    if (all) StartClock();
  }
  MaybeBroadcastMatchState(false);
  return connection;
}

// Brings a new connection up to the room's present state, since it missed every earlier broadcast.
// Should a Send close the connection midway, the remaining ones do nothing.
void RelayRoom::SendReplay(Connection& to) {
  const std::int64_t now = Now();
  if (!authorityId_.empty()) {
    const NetworkBotAuthorityEvent authority{authorityId_, Seconds(now)};
    Send(to, MessageOf(Keys::BotAuthority, Codec::Encode(authority)));
  }
  // Comes before the match state, because with the clock running it stamps
  // firstClockedWorldStateMs, which MatchStateEligible reads next. During the countdown a newcomer
  // usually has to wait for a later broadcast of the match state.
  SendWorldState(to);
  if (MatchStateEligible(to)) {
    const NetworkMatchState state{CountAlive(), CountTotal(), winnerId_, finished_, Seconds(now)};
    Send(to, MessageOf(Keys::MatchState, Codec::Encode(state)));
  }
  for (const auto& m : members_)
    if (m->id != to.userId && !m->appearance.empty()) Send(to, MessageOf(Keys::Appearance, m->appearance));
  for (const auto& m : members_) {
    // The newcomer's own seat is replayed too, unlike its appearance: after a reconnect it may
    // still hold one.
    if (m->seat.empty()) continue;
    const NetworkSeatEvent seat{m->id, m->seat, true, true, Seconds(now)};
    Send(to, MessageOf(Keys::Seat, Codec::Encode(seat)));
  }
  // Accepted claims first, then the drops still lying about: OnLootClaim removes a claimed drop
  // from drops_, so an item does not appear in both lists.
  for (const auto& claim : acceptedClaims_) Send(to, MessageOf(Keys::LootClaimed, claim));
  for (const auto& [lootId, drop] : drops_) Send(to, MessageOf(Keys::LootDrop, drop));
}

// Moves only the silence timer that Tick reads; no message is counted.
void RelayRoom::OnHeard(const std::shared_ptr<Connection>& connection) {
  std::lock_guard lock(mutex_);
  if (connection) connection->lastHeardMs = Now();
}

void RelayRoom::OnBinary(const std::shared_ptr<Connection>& connection) {
  std::lock_guard lock(mutex_);
  if (!connection || !connection->open) return;
  counters_.Received();
  counters_.Dropped("binary");
  CloseConnection(*connection, 1003, "text frames only");
}

// May arrive after the room itself has closed the connection; Detach then finds it gone from the
// list and changes nothing more.
void RelayRoom::OnClosed(const std::shared_ptr<Connection>& connection) {
  std::lock_guard lock(mutex_);
  if (!connection) return;
  Detach(*connection);
}

// Takes a connection out of the room, at most once. The member is marked lost only if this is
// still its current connection, so the end of some other socket cannot make a connected user look
// lost.
void RelayRoom::Detach(Connection& connection) {
  connection.open = false;
  const auto it = std::find_if(connections_.begin(), connections_.end(),
                               [&](const std::shared_ptr<Connection>& c) { return c.get() == &connection; });
  if (it == connections_.end()) return;
  const std::shared_ptr<Connection> keep = *it;  // alive until the bookkeeping below is done
  connections_.erase(it);
  Member* member = FindMember(connection.userId);
  if (member && member->connection == keep) {
    member->connection.reset();
    // Starts the grace time after which Tick eliminates the player.
    member->lostSinceMs = Now();
    Log("user " + Escaped(connection.userId) + " left (" + std::to_string(connections_.size()) + " connected)");
  }
  // Set only when the last connection goes, and kept until a join clears it, so the empty time is
  // counted from that moment.
  if (connections_.empty() && emptySinceMs_ < 0) emptySinceMs_ = Now();
}

// Tells the peer first, then detaches, so the connection is out of connections_ when this returns.
// By default queued messages still go out; with now set the peer discards them, which Send needs
// for a client that does not read fast enough.
void RelayRoom::CloseConnection(Connection& connection, int code, std::string_view reason, bool now) {
  if (!connection.open) return;
  if (now)
    connection.peer->CloseNow(code, reason);
  else
    connection.peer->Close(code, reason);
  Detach(connection);
  // 1000 is the normal WebSocket close, used for a replaced connection and the end of the room,
  // and gets no line here.
  if (code != 1000) Log("closed a connection of " + Escaped(connection.userId) + " with " + std::to_string(code) +
                        " (" + std::string(reason) + ")");
}

// ---- outbound ----

RelayRoom::Message RelayRoom::MessageOf(std::string_view type, std::string_view payload) {
  // The text is built once and shared, so a broadcast hands the same string to each peer instead
  // of a copy.
  return std::make_shared<const std::string>(Codec::EncodeEnvelope(type, payload));
}

// The backlog is measured after queueing, so the message that crosses the limit is the one that
// closes the connection. Callers have to expect the connection to be detached, and gone from
// connections_, when this returns.
void RelayRoom::Send(Connection& to, const Message& message) {
  if (!to.open) return;
  to.peer->Send(message);
  counters_.Sent();
  if (to.peer->QueuedBytes() > settings_.maxBacklogBytes) {
    counters_.Dropped("backlog");
    CloseConnection(to, 1008, "outbound backlog", true);
  }
}

template <class Visit>
void RelayRoom::ForEachConnection(Visit&& visit) {
  // A send may close the connection it sends to, which takes that one out of the list (and only that one): the
  // next connection then sits at the same index.
  for (std::size_t i = 0; i < connections_.size();) {
    Connection* c = connections_[i].get();
    visit(*c);
    // With A, B and C in the list and B closed during its visit, index 1 now holds C, so i stays
    // at 1. Iterators would not do here, as the erase makes them invalid.
    if (i < connections_.size() && connections_[i].get() == c) ++i;
  }
}

// Sends to everyone when except is null.
void RelayRoom::Broadcast(const Message& message, const Connection* except) {
  ForEachConnection([&](Connection& c) {
    if (&c != except) Send(c, message);
  });
}

// Stores the record already escaped, so that is done once however many connections read it and
// Flush only joins strings. A record's sequence number is snapshotsBase_ plus its place counted
// from the head; the connections' cursors use the same numbers.
template <class Record>
void RelayRoom::QueueSnapshot(const Record& record, const Connection& except) {
  // Also true for the ring that has no slots yet (0 of 0), which then gets 16, later 32, 64 and so
  // on. The power of two lets size - 1 serve as the mask that wraps an index.
  if (snapshotsCount_ == snapshots_.size()) {  // full: the ring grows, oldest first (its size a power of two)
    std::vector<QueuedSnapshot> grown(std::max<std::size_t>(16, 2 * snapshots_.size()));
    // Copies in queue order, which also unwinds a wrapped ring: with 16 slots and the head at 14,
    // entries 0, 1 and 2 come from slots 14, 15 and 0.
    for (std::size_t k = 0; k < snapshotsCount_; ++k)
      grown[k] = std::move(snapshots_[(snapshotsHead_ + k) & (snapshots_.size() - 1)]);
    snapshots_.swap(grown);
    snapshotsHead_ = 0;
  }
  QueuedSnapshot& entry = snapshots_[(snapshotsHead_ + snapshotsCount_) & (snapshots_.size() - 1)];
  ++snapshotsCount_;
  // Slots are reused, so the text of an earlier record has to go first.
  entry.escaped.clear();
  Codec::AppendEscapedInto(entry.escaped, record);
  // Lets Flush skip the sender's own records.
  entry.from = except.serial;
}

// Frees the records that every connection has been flushed past. With base 100, 10 records and
// cursors at 104 and 110, the oldest one needed is 104: the head moves on by 4, 6 records stay and
// the base becomes 104.
void RelayRoom::TrimSnapshots() {
  std::uint64_t oldest = snapshotsBase_ + snapshotsCount_;  // with no connection, nothing is kept
  // The max keeps a cursor from counting as older than the base, as the unsigned subtraction below
  // would wrap.
  for (const auto& c : connections_) oldest = std::min(oldest, std::max(c->snapshotCursor, snapshotsBase_));
  const std::size_t done = static_cast<std::size_t>(oldest - snapshotsBase_);
  // Also returns before a mask is taken from a ring without slots.
  if (done == 0) return;
  snapshotsHead_ = (snapshotsHead_ + done) & (snapshots_.size() - 1);
  snapshotsCount_ -= done;
  snapshotsBase_ = oldest;
}

void RelayRoom::Flush(Connection& to) {
  if (!to.open) return;
  // The records queued since the last flush, but the connection's own.
  std::vector<const std::string*>& pending = flushing_;
  // Holds pointers to strings in the ring. They stay valid because nothing is queued or trimmed
  // until this flush is over.
  pending.clear();
  const std::uint64_t end = snapshotsBase_ + snapshotsCount_;
  // seq - snapshotsBase_ is the place from the head, and the mask wraps it to a slot.
  for (std::uint64_t seq = std::max(to.snapshotCursor, snapshotsBase_); seq < end; ++seq) {
    const QueuedSnapshot& entry = snapshots_[(snapshotsHead_ + (seq - snapshotsBase_)) & (snapshots_.size() - 1)];
    if (entry.from != to.serial) pending.push_back(&entry.escaped);
  }
  // Moves on even if only its own records were waiting; otherwise they would keep TrimSnapshots
  // from freeing the ring.
  to.snapshotCursor = end;
  if (pending.empty()) return;
  // The payload is JSON held in a JSON string, so the quotes inside it are escaped here just as
  // the queued records already are. That is why the pieces can be joined without encoding the
  // whole again.
  static const std::string kBatchPrefix = R"({"type":"snapshot_batch","payload":"{\"snapshots\":[)";
  static const std::string kBatchSuffix = R"(]}"})";
  static const std::string kSinglePrefix = R"({"type":"snapshot","payload":")";
  static const std::string kSingleSuffix = R"("})";
  // A client that does not batch gets one message per record.
  if (!to.batching) {
    for (const std::string* fragment : pending) {
      std::string text;
      text.reserve(kSinglePrefix.size() + fragment->size() + kSingleSuffix.size());
      text.append(kSinglePrefix).append(*fragment).append(kSingleSuffix);
      Send(to, std::make_shared<const std::string>(std::move(text)));
    }
    return;
  }
  std::size_t i = 0;
  // Send may close the connection on its backlog, and the rest of the records is then of no use.
  while (i < pending.size() && to.open) {
    // The batch's records: up to the entry limit, and past the first only while the byte limit holds.
    std::size_t size = kBatchPrefix.size() + kBatchSuffix.size();
    std::size_t last = i;
    for (; last < pending.size() && last - i < static_cast<std::size_t>(settings_.batchEntries); ++last) {
      // Counts the comma before each record but the first. With a limit of 1000 bytes and 900
      // used, a record of 120 would make 1021 and starts the next batch. The first record is taken
      // whatever its size, since otherwise i would not advance; for the same reason batchEntries
      // has to be at least 1.
      const std::size_t grown = size + (last > i ? 1 : 0) + pending[last]->size();
      if (last > i && grown > settings_.batchBytes) break;
      size = grown;
    }
    std::string text;
    text.reserve(size);
    text.append(kBatchPrefix);
    for (std::size_t k = i; k < last; ++k) {
      if (k > i) text.push_back(',');
      text.append(*pending[k]);
    }
    text.append(kBatchSuffix);
    i = last;
    Send(to, std::make_shared<const std::string>(std::move(text)));
  }
}

void RelayRoom::SendWorldState(Connection& to) {
  const std::int64_t now = Now();
  NetworkWorldState state;
  // 0 tells the client that the clock has not started.
  state.startedAt = clockStartMs_ >= 0 ? Seconds(clockStartMs_) : 0.0;
  state.serverNow = Seconds(now);
  state.timestamp = Seconds(now);
  state.countdownSeconds = settings_.countdownSeconds;
  Send(to, MessageOf(Keys::WorldState, Codec::Encode(state)));
  if (clockStartMs_ >= 0 && to.firstClockedWorldStateMs < 0) to.firstClockedWorldStateMs = now;
}

void RelayRoom::BroadcastWorldState() {
  ForEachConnection([&](Connection& c) { SendWorldState(c); });
}

// Once the countdown is over, every open connection may have the match state. Before that, a
// connection gets it only matchStateDelayMs after the first world state that told it the clock was
// running.
bool RelayRoom::MatchStateEligible(const Connection& to) const {
  if (clockStartMs_ < 0 || !to.open) return false;
  if (Active()) return true;
  return to.firstClockedWorldStateMs >= 0 && Now() - to.firstClockedWorldStateMs >= settings_.matchStateDelayMs;
}

// Sends the match state if something in it changed, or in any case when periodic. The periodic one
// matters even without a change: the last state is noted as sent although connections not yet
// eligible were skipped, and this is how they catch up.
void RelayRoom::MaybeBroadcastMatchState(bool periodic) {
  // Comes first, so the message that reports the last death also carries the winner.
  UpdateFinished();
  if (clockStartMs_ < 0) return;
  const int alive = CountAlive();
  const int total = CountTotal();
  if (!periodic && lastMatchState_.sent && lastMatchState_.alive == alive && lastMatchState_.total == total &&
      lastMatchState_.finished == finished_ && lastMatchState_.winnerId == winnerId_)
    return;
  lastMatchState_.sent = true;
  lastMatchState_.alive = alive;
  lastMatchState_.total = total;
  lastMatchState_.finished = finished_;
  lastMatchState_.winnerId = winnerId_;
  const NetworkMatchState state{alive, total, winnerId_, finished_, Seconds(Now())};
  const Message message = MessageOf(Keys::MatchState, Codec::Encode(state));
  ForEachConnection([&](Connection& c) {
    if (MatchStateEligible(c)) Send(c, message);
  });
}

// ---- inbound ----

bool RelayRoom::BadInput(Connection& from, std::string_view reason) {
  counters_.Dropped(reason);
  const std::int64_t now = Now();
  // A sliding window. With a limit of 3 in 10000 ms, bad messages at 0, 4000 and 9000 close the
  // connection; with the third at 10000 the first has just aged out, and two remain.
  from.badInputs.push_back(now);
  while (!from.badInputs.empty() && now - from.badInputs.front() >= settings_.badInputWindowMs) from.badInputs.pop_front();
  if (static_cast<int>(from.badInputs.size()) >= settings_.badInputLimit) {
    CloseConnection(from, 1008, "too many bad messages");
    return true;
  }
  return false;
}

void RelayRoom::OnText(const std::shared_ptr<Connection>& connection, std::string_view text) {
  std::lock_guard lock(mutex_);
  if (!connection || !connection->open) return;
  Connection& from = *connection;
  from.lastHeardMs = Now();
  counters_.Received();
  // Checked before any parsing. An oversized message closes the connection at once and does not go
  // through BadInput.
  if (text.size() > settings_.maxInboundBytes) {
    counters_.Dropped("too large");
    CloseConnection(from, 1009, "message too large");
    return;
  }
  // The payload is read where it stands in the message, escaped.
  std::string_view payload;
  // payload is a view into text, so it is good only for the length of this call; the handlers
  // decode what they need into records.
  if (!Codec::DecodeEnvelopeStrictEscaped(text, inboundType_, payload)) {
    BadInput(from, "unparsable");
    return;
  }
  const auto it = std::find(kKeyNames.begin(), kKeyNames.end(), inboundType_);
  if (it == kKeyNames.end()) {
    BadInput(from, "unknown type");
    return;
  }
  const Key key = static_cast<Key>(it - kKeyNames.begin());
  // Asked before the payload is decoded, so a flood costs little work. A message whose payload
  // then proves invalid has used up its share all the same.
  if (!RateAllows(from, key)) return;
  Dispatch(from, key, payload);
}

bool RelayRoom::RateAllows(Connection& from, Key key) {
  // Counts as at least one bot, or the limit would be 0 and the authority could never send the
  // snapshot that creates the first.
  const int bots = std::max<int>(1, static_cast<int>(bots_.size()));
  int limit = 0;
  switch (key) {
    case Key::Snapshot:
      limit = settings_.snapshotRate;
      break;
    case Key::Fire:
      limit = settings_.fireRate;
      break;
    case Key::Damage:
      limit = settings_.damageRate;
      break;
    case Key::LootClaim:
      // The authority's allowance grows with its bots: with a claimRate of 5, 2 per bot and 10
      // bots it may send 25 claims a second.
      limit = settings_.claimRate + (from.userId == authorityId_ ? settings_.claimRatePerBot * bots : 0);
      break;
    case Key::BotSnapshot:
      limit = settings_.botSnapshotRatePerBot * bots;
      break;
    case Key::BotDamage:
      limit = settings_.botDamageRatePerBot * bots;
      break;
    default:
      return true;  // the other keys have no rate of their own
  }
  // Take counts the message as well as judging it, so it has to be called once per message.
  const auto verdict = from.limits[static_cast<std::size_t>(key)].Take(Now(), limit, settings_.floodCloseMs);
  if (verdict == RelayRateLimit::Verdict::Allowed) return true;
  counters_.Dropped(std::string("rate:") + std::string(kKeyNames[static_cast<std::size_t>(key)]));
  if (verdict == RelayRateLimit::Verdict::Flooding) CloseConnection(from, 1008, "message rate");
  return false;
}

// Reads a payload into out. A failure is counted as bad input, which may close the connection, so
// handlers return at once on false. The two kept records of Inbound go through the reading that
// reuses their buffers.
template <class Record>
bool RelayRoom::Decode(Connection& from, Key key, std::string_view payload, Record& out) {
  bool read;
  if constexpr (std::is_same_v<Record, NetworkPlayerSnapshot> || std::is_same_v<Record, NetworkFireEvent>)
    read = Codec::DecodeStrictEscapedReusing(payload, out, inboundScratch_);
  else
    read = Codec::DecodeStrictEscaped(payload, out, inboundScratch_);
  if (read) return true;
  BadInput(from, std::string("invalid:") + std::string(kKeyNames[static_cast<std::size_t>(key)]));
  return false;
}

void RelayRoom::Dispatch(Connection& from, Key key, std::string_view payload) {
  switch (key) {
    case Key::Snapshot:
      return OnSnapshot(from, payload);
    case Key::BotSnapshot:
      return OnBotSnapshot(from, payload);
    case Key::Fire:
    case Key::Throwable:
    case Key::Appearance:
      return OnPassOn(from, key, payload);
    case Key::ThrowableDetonate:
      return OnDetonate(from, payload);
    case Key::Damage:
      return OnDamage(from, payload, false);
    case Key::BotDamage:
      return OnDamage(from, payload, true);
    case Key::Vehicle:
      return OnVehicle(from, payload);
    case Key::Seat:
      return OnSeat(from, payload);
    case Key::LootClaim:
      return OnLootClaim(from, payload);
    case Key::LootDrop:
      return OnLootDrop(from, payload);
    case Key::ZoneProbe:
      return OnZoneProbe(from, payload);
    case Key::Count:
      break;
  }
}

void RelayRoom::OnSnapshot(Connection& from, std::string_view payload) {
  NetworkPlayerSnapshot& snapshot = inbound_->snapshot;
  if (!Decode(from, Key::Snapshot, payload, snapshot)) return;
  // Breaking a room rule, here and in the other handlers, only drops and counts the message; it
  // does not add to the bad inputs that close a connection.
  if (snapshot.playerId != from.userId) return counters_.Dropped("snapshot:not own id");
  if (snapshot.matchId != info_.matchId) return counters_.Dropped("snapshot:other match");
  Member* member = from.member;
  member->position = snapshot.position;
  QueueSnapshot(snapshot, from);
  // Death is reported by the player's own client. Only the first change to dead counts, and a
  // later snapshot that says alive revives nobody. The elimination is sent at once, while the
  // snapshot waits for the next flush.
  if (member->alive && !snapshot.alive) Eliminate(member->id, KillerOf(member->id));
}

void RelayRoom::OnBotSnapshot(Connection& from, std::string_view payload) {
  NetworkPlayerSnapshot& snapshot = inbound_->snapshot;
  if (!Decode(from, Key::BotSnapshot, payload, snapshot)) return;
  if (from.userId != authorityId_) return counters_.Dropped("bot_snapshot:not the authority");
  if (!IsBotId(snapshot.playerId)) return counters_.Dropped("bot_snapshot:not a bot id");
  if (snapshot.matchId != info_.matchId) return counters_.Dropped("bot_snapshot:other match");
  Bot* bot = FindBot(snapshot.playerId);
  if (!bot) {
    // Limits new bots only; those already known go on being updated.
    if (static_cast<int>(bots_.size()) >= settings_.maxBots) return counters_.Dropped("bot_snapshot:too many bots");
    bots_.push_back(std::make_unique<Bot>());
    bot = bots_.back().get();
    bot->id = snapshot.playerId;
    botIndex_.emplace(bot->id, bot);
  }
  bot->position = snapshot.position;
  QueueSnapshot(snapshot, from);
  // A bot whose first snapshot already says dead was added as alive above, so it passes through
  // Eliminate like any other and still counts in the total.
  if (bot->alive && !snapshot.alive)
    Eliminate(bot->id, KillerOf(bot->id));
  else
    MaybeBroadcastMatchState(false);  // a new bot counts
}

// Handles the messages that need no more than the sender's own id. What goes out is encoded from
// the decoded record, not copied from the sender's text.
void RelayRoom::OnPassOn(Connection& from, Key key, std::string_view payload) {
  const std::string_view type = kKeyNames[static_cast<std::size_t>(key)];
  const auto notOwn = [&] { counters_.Dropped(std::string(type) + ":not own id"); };
  // A shot or a throw is written straight into its message; an appearance is kept for the replay as well.
  if (key == Key::Fire) {
    NetworkFireEvent& fire = inbound_->fire;
    if (!Decode(from, key, payload, fire)) return;
    if (fire.playerId != from.userId) return notOwn();
    return Broadcast(std::make_shared<const std::string>(Codec::EncodeMessageDirect(type, fire)), &from);
  }
  if (key == Key::Throwable) {
    NetworkThrowableEvent thrown;
    if (!Decode(from, key, payload, thrown)) return;
    if (thrown.playerId != from.userId) return notOwn();
    return Broadcast(std::make_shared<const std::string>(Codec::EncodeMessageDirect(type, thrown)), &from);
  }
  NetworkAppearanceEvent appearance;
  if (!Decode(from, key, payload, appearance)) return;
  if (appearance.playerId != from.userId) return notOwn();
  // The newest appearance replaces the one before, so SendReplay brings a later joiner only the
  // current one.
  const std::string& kept = from.member->appearance = Codec::Encode(appearance);
  Broadcast(MessageOf(type, kept), &from);
}

// Passes the detonation on and, for a frag, works out the damage here instead of taking it from
// the thrower. The key joins player and throwable id, so two players may use the same throwable id
// without blocking each other.
void RelayRoom::OnDetonate(Connection& from, std::string_view payload) {
  NetworkThrowableDetonateEvent detonate;
  if (!Decode(from, Key::ThrowableDetonate, payload, detonate)) return;
  if (detonate.playerId != from.userId) return counters_.Dropped("throwable_detonate:not own id");
  Broadcast(MessageOf(Keys::ThrowableDetonate, Codec::Encode(detonate)), &from);
  if (detonate.kind != kFragKind) return;
  // One blast per grenade: a repeated detonation passes on but deals nothing again.
  if (!detonated_.insert(detonate.playerId + "\n" + detonate.throwableId).second)
    return counters_.Dropped("throwable_detonate:repeated frag");
  // Bots are left out of the authority's own blasts, because damage to them would go to that same
  // client.
  const bool byAuthority = detonate.playerId == authorityId_;
  // Distances are measured to a point 1 above the reported position, which is also the hit point.
  // For a blast at the origin and a player at (3, 0, 0) that is the root of 10, about 3.16, not 3.
  const engine::Vector3 lift{0.0f, 1.0f, 0.0f};
  struct Target {
    std::string id;
    engine::Vector3 point;
  };
  // The dead, those without a position yet and the thrower are not hit.
  std::vector<Target> targets;
  for (const auto& m : members_)
    if (m->alive && m->position && m->id != detonate.playerId) targets.push_back({m->id, *m->position + lift});
  if (!byAuthority)
    for (const auto& b : bots_)
      if (b->alive && b->position) targets.push_back({b->id, *b->position + lift});
  for (const auto& target : targets) {
    const float distance = (target.point - detonate.position).magnitude();
    const float damage = Player::FragFalloff::DamageAt(distance);
    if (damage <= 0.0f) continue;
    DealDamage(detonate.playerId, target.id, damage, target.point, "frag", detonate.throwableId, detonate.timestamp);
  }
}

void RelayRoom::OnLootDrop(Connection& from, std::string_view payload) {
  NetworkLootDropEvent drop;
  if (!Decode(from, Key::LootDrop, payload, drop)) return;
  if (drop.playerId != from.userId) return counters_.Dropped("loot_drop:not own id");
  // rfind from position 0 tests the start of the string: user u1 may drop "drop:u1:5" but not
  // "drop:u2:5".
  if (drop.lootId.rfind("drop:" + from.userId + ":", 0) != 0) return counters_.Dropped("loot_drop:not own loot id");
  const std::string rewritten = Codec::Encode(drop);
  // An id dropped before or already claimed is not stored again. Past maxLootKeys a new drop is
  // still broadcast below, but it is not kept for those who join later.
  const bool known = dropIds_.count(drop.lootId) > 0 || claims_.count(drop.lootId) > 0;
  if (!known && static_cast<int>(dropIds_.size() + claims_.size()) < settings_.maxLootKeys) {
    dropIds_.insert(drop.lootId);
    drops_.emplace_back(drop.lootId, rewritten);
  }
  // To every client, the dropper too: it places its pickup from the relay's copy.
  Broadcast(MessageOf(Keys::LootDrop, rewritten));
}

// The first claim for an item wins. Every decision is broadcast, refusals too: if u1 holds the
// crate and u2 claims it, all clients hear u2 with accepted false.
void RelayRoom::OnLootClaim(Connection& from, std::string_view payload) {
  NetworkLootClaimEvent claim;
  if (!Decode(from, Key::LootClaim, payload, claim)) return;
  if (claim.playerId != from.userId) return counters_.Dropped("loot_claim:not own id");
  if (claim.lootId.empty()) return counters_.Dropped("loot_claim:no loot id");
  // Stays false in the branch for the key limit as well. A claim for a known drop gets past that
  // limit, since its key only moves from dropIds_ to claims_ and the sum does not grow.
  bool accepted = false;
  const auto it = claims_.find(claim.lootId);
  if (it != claims_.end()) {
    accepted = it->second == claim.playerId;  // the winner's repeat is accepted again
  } else if (static_cast<int>(dropIds_.size() + claims_.size()) >= settings_.maxLootKeys &&
             dropIds_.count(claim.lootId) == 0) {
    counters_.Dropped("loot_claim:loot key limit");
  } else {
    claims_.emplace(claim.lootId, claim.playerId);
    accepted = true;
  }
  const NetworkLootClaimEvent decision{claim.playerId, claim.lootId, accepted, claim.timestamp};
  const std::string text = Codec::Encode(decision);
  // Stored on the first acceptance only, so a winner's repeat does not add a second entry to the
  // replay. The claimed drop leaves both dropIds_ and drops_.
  if (accepted && it == claims_.end()) {
    acceptedClaims_.push_back(text);
    if (dropIds_.erase(claim.lootId) > 0)
      std::erase_if(drops_, [&](const auto& d) { return d.first == claim.lootId; });
  }
  Broadcast(MessageOf(Keys::LootClaimed, text));
}

// Grants and frees vehicle seats, one holder per vehicle and one vehicle per member. The answers
// carry the room's time, not the sender's.
void RelayRoom::OnSeat(Connection& from, std::string_view payload) {
  NetworkSeatEvent seat;
  if (!Decode(from, Key::Seat, payload, seat)) return;
  if (seat.playerId != from.userId) return counters_.Dropped("seat:not own id");
  if (seat.vehicleId.empty()) return counters_.Dropped("seat:no vehicle");
  Member* member = from.member;
  const double now = Seconds(Now());
  const auto held = seats_.find(seat.vehicleId);
  if (!seat.seated) {
    // Only the holder can free a seat, so a late or repeated exit cannot put out the player who
    // sits there now.
    if (held == seats_.end() || held->second != from.userId) return counters_.Dropped("seat:not the holder");
    seats_.erase(held);
    member->seat.clear();
    const NetworkSeatEvent freed{from.userId, seat.vehicleId, false, true, now};
    return Broadcast(MessageOf(Keys::Seat, Codec::Encode(freed)));
  }
  // The holder asking again is granted again, which makes a repeated request harmless.
  const bool grant = held == seats_.end() || held->second == from.userId;
  if (!grant) {
    const NetworkSeatEvent refused{from.userId, seat.vehicleId, true, false, now};
    // A refusal concerns only the asker, so nobody else is told.
    return Send(from, MessageOf(Keys::Seat, Codec::Encode(refused)));
  }
  // The old seat is freed, and that broadcast, before the new grant goes out, so no client sees
  // the player in two vehicles.
  if (!member->seat.empty() && member->seat != seat.vehicleId) {
    // A grant of another seat frees the one held.
    const std::string previous = member->seat;
    seats_.erase(previous);
    const NetworkSeatEvent freed{from.userId, previous, false, true, now};
    Broadcast(MessageOf(Keys::Seat, Codec::Encode(freed)));
  }
  seats_[seat.vehicleId] = from.userId;
  member->seat = seat.vehicleId;
  const NetworkSeatEvent granted{from.userId, seat.vehicleId, true, true, now};
  const Message message = MessageOf(Keys::Seat, Codec::Encode(granted));
  Send(from, message);
  Broadcast(message, &from);
}

void RelayRoom::OnVehicle(Connection& from, std::string_view payload) {
  NetworkVehicleSnapshot vehicle;
  if (!Decode(from, Key::Vehicle, payload, vehicle)) return;
  if (vehicle.driverId != from.userId) return counters_.Dropped("vehicle:not own id");
  // Only the holder in seats_ may move a vehicle, so OnSeat has to have granted the seat first,
  // and messages sent after leaving are dropped.
  const auto held = seats_.find(vehicle.vehicleId);
  if (held == seats_.end() || held->second != from.userId) return counters_.Dropped("vehicle:not the seat holder");
  Broadcast(MessageOf(Keys::Vehicle, Codec::Encode(vehicle)), &from);
}

// Checks a hit claimed by a client, from its own player or, with fromBot, from one of the
// authority's bots. Players may hit players and bots but not themselves; bots may hit players
// only.
void RelayRoom::OnDamage(Connection& from, std::string_view payload, bool fromBot) {
  NetworkDamageEvent damage;
  const Key key = fromBot ? Key::BotDamage : Key::Damage;
  if (!Decode(from, key, payload, damage)) return;
  const std::string prefix = fromBot ? "bot_damage:" : "damage:";
  // The room fills these in itself for a frag blast, so a client's message has to leave them
  // empty.
  if (!damage.sourceType.empty() || !damage.sourceId.empty()) return counters_.Dropped(prefix + "source not empty");
  if (fromBot) {
    if (from.userId != authorityId_) return counters_.Dropped(prefix + "not the authority");
    if (!FindBot(damage.attackerId)) return counters_.Dropped(prefix + "unknown bot");
    if (!FindMember(damage.targetId)) return counters_.Dropped(prefix + "target not a player");
  } else {
    if (damage.attackerId != from.userId) return counters_.Dropped(prefix + "not own id");
    if (damage.targetId == from.userId) return counters_.Dropped(prefix + "self");
    if (!FindMember(damage.targetId) && !FindBot(damage.targetId)) return counters_.Dropped(prefix + "unknown target");
  }
  // Noted even if the delivery below finds no receiver, so a death that follows can still be
  // credited.
  NoteHit(damage.targetId, damage.attackerId);
  DeliverDamage(damage.targetId, damage, &from);
}

// Damage goes to a single client: the victim's own, or the authority's when the victim is a bot.
// It is not kept for someone who is away. The room holds no health; it learns of a death from a
// later snapshot, or decides it in Tick for a lost player.
void RelayRoom::DeliverDamage(const std::string& targetId, const NetworkDamageEvent& damage, const Connection* sender) {
  Connection* to = nullptr;
  if (FindBot(targetId)) {
    to = AuthorityConnection();
  } else if (Member* target = FindMember(targetId); target && target->connection && target->connection->open) {
    to = target->connection.get();
  }
  // Never back to its sender: the bot authority has already applied its bots' hits on its own player.
  if (!to || to == sender) return;
  Send(*to, std::make_shared<const std::string>(Codec::EncodeMessageDirect(Keys::Damage, damage)));
}

// Damage that the room itself deals, from frags and the zone. It has no sender to leave out, so it
// is also delivered to the client whose message led to it.
void RelayRoom::DealDamage(const std::string& attackerId, const std::string& targetId, float damage,
                           const engine::Vector3& hitPoint, std::string_view sourceType, std::string_view sourceId,
                           double t) {
  // Stamps rise per attacker and victim, so a receiver never takes one for a replay of the last.
  double& last = lastStamps_[attackerId + "\n" + targetId];
  // 0 means no stamp yet for this pair. After a stamp of 12.5, another hit at 12.5 gets 12.501,
  // while one at 13 keeps its own time.
  const double stamp = last > 0.0 ? std::max(t, last + 0.001) : t;
  last = stamp;
  NoteHit(targetId, attackerId);
  const NetworkDamageEvent record{attackerId, targetId, damage, hitPoint, std::string(sourceType),
                                  std::string(sourceId), stamp};
  DeliverDamage(targetId, record, nullptr);
}

// Keeps only the latest hit. The zone counts as an attacker as well, so a player shot first and
// then hurt by the zone is credited to "zone".
void RelayRoom::NoteHit(const std::string& victimId, const std::string& attackerId) {
  const std::int64_t now = Now();
  if (Member* m = FindMember(victimId)) {
    m->lastAttackerId = attackerId;
    m->lastHitMs = now;
  } else if (Bot* b = FindBot(victimId)) {
    b->lastAttackerId = attackerId;
    b->lastHitMs = now;
  }
}

// The last attacker, if the hit is no older than killCreditMs; otherwise empty, as for a victim
// never hit, whose time is still -1.
std::string RelayRoom::KillerOf(const std::string& victimId) const {
  const std::int64_t now = Now();
  std::string attacker;
  std::int64_t at = -1;
  for (const auto& m : members_)
    if (m->id == victimId) attacker = m->lastAttackerId, at = m->lastHitMs;
  for (const auto& b : bots_)
    if (b->id == victimId) attacker = b->lastAttackerId, at = b->lastHitMs;
  return at >= 0 && now - at <= settings_.killCreditMs ? attacker : std::string();
}

// ---- zone ----

bool RelayRoom::Active() const {
  // With a countdown of 5 seconds the match is active from 5000 ms after the clock started.
  return clockStartMs_ >= 0 &&
         static_cast<double>(Now() - clockStartMs_) >= static_cast<double>(settings_.countdownSeconds) * 1000.0;
}

// Computed afresh on each call from the plan, the match id and the elapsed time, so there is no
// stored zone that could drift from the clock.
BattleRoyale::SafeZoneTimeline::State RelayRoom::ZoneNow() const {
  // The clients' clock: world elapsed in single precision, then the match elapsed after the countdown.
  const float world = static_cast<float>(Seconds(Now() - clockStartMs_));
  // With a countdown of 10, world second 47 is match second 37; during the countdown the result
  // stays at 0.
  const float elapsed = std::max(0.0f, world - std::max(0.0f, settings_.countdownSeconds));
  return BattleRoyale::SafeZoneTimeline::Evaluate(zonePlan_, info_.matchId, engine::Vector3::zero(), 200.0f, elapsed);
}

BattleRoyale::SafeZoneTimeline::State RelayRoom::Zone() const {
  std::lock_guard lock(mutex_);
  return ZoneNow();
}

float RelayRoom::ZoneDamagePerSecondAt(const engine::Vector3& position) const {
  const auto zone = ZoneNow();
  return BattleRoyale::SafeZoneTimeline::IsInside(zone.center, zone.radius, position) ? 0.0f : zone.damagePerSecond;
}

// A client's probe asks for the zone damage due to its player. The room works it out from the
// position it last received and the time since the previous probe, so probing more often does not
// change the rate.
void RelayRoom::OnZoneProbe(Connection& from, std::string_view payload) {
  NetworkZoneProbe probe;
  if (!Decode(from, Key::ZoneProbe, payload, probe)) return;
  if (probe.playerId != from.userId) return counters_.Dropped("zone_probe:not own id");
  Member* member = from.member;
  if (!member->alive) return counters_.Dropped("zone_probe:not alive");
  if (!Active()) return counters_.Dropped("zone_probe:match not active");
  const std::int64_t now = Now();
  // A probe that comes too soon leaves lastProbeMs alone, so its time is counted by the next one.
  if (member->lastProbeMs >= 0 && now - member->lastProbeMs < settings_.zoneProbeSpacingMs)
    return counters_.Dropped("zone_probe:too soon");
  // With a maximum of 2000 ms, a gap of 1500 is charged in full and one of 5000 as 2000. The first
  // probe has no gap to measure and gets a fixed span.
  const std::int64_t span = member->lastProbeMs >= 0 ? std::min(now - member->lastProbeMs, settings_.zoneProbeMaxMs)
                                                     : settings_.zoneFirstProbeMs;
  // Moved on even if no damage follows, so time spent inside the zone is not charged after the
  // player steps out.
  member->lastProbeMs = now;
  if (!member->position) return;
  const float dps = ZoneDamagePerSecondAt(*member->position);
  if (dps <= 0.0f) return;
  DealDamage("zone", member->id, dps * static_cast<float>(Seconds(span)), *member->position, "", "", Seconds(now));
}

// Bots send no probes, so Tick runs this for them. Each run charges a whole botZoneIntervalMs,
// whatever the real gap between two ticks was.
void RelayRoom::BotZoneDamage() {
  const float seconds = static_cast<float>(Seconds(settings_.botZoneIntervalMs));
  for (const auto& b : bots_) {
    if (!b->alive || !b->position) continue;
    const float dps = ZoneDamagePerSecondAt(*b->position);
    if (dps > 0.0f) DealDamage("zone", b->id, dps * seconds, *b->position, "", "", Seconds(Now()));
  }
}

// ---- match ----

int RelayRoom::AliveCount() const {
  std::lock_guard lock(mutex_);
  return CountAlive();
}

int RelayRoom::TotalCount() const {
  std::lock_guard lock(mutex_);
  return CountTotal();
}

int RelayRoom::CountAlive() const {
  int alive = 0;
  for (const auto& m : members_) alive += m->alive ? 1 : 0;
  for (const auto& b : bots_) alive += b->alive ? 1 : 0;
  return alive;
}

// Counts those who have joined, not the list in info_.members, so the total grows as members and
// bots turn up.
int RelayRoom::CountTotal() const { return static_cast<int>(members_.size() + bots_.size()); }

// Runs once, since both callers check that clockStartMs_ is still negative. It has to be set
// before the broadcast, which sends it as the start time.
void RelayRoom::StartClock() {
  clockStartMs_ = Now();
  Log("match clock started with " + std::to_string(members_.size()) + " of " + std::to_string(info_.members.size()) +
      " members");
  BroadcastWorldState();
  nextWorldStateMs_ = clockStartMs_ + settings_.worldStateIntervalMs;
  nextMatchStateMs_ = clockStartMs_ + settings_.matchStateIntervalMs;
  // Due from the start, so bots take their first zone damage on the first tick after the
  // countdown.
  nextBotZoneMs_ = clockStartMs_;
}

// Decides the end once and for good: one left of at least two, or nobody left. A lone player in a
// room of one does not finish the match.
void RelayRoom::UpdateFinished() {
  if (finished_ || !Active()) return;
  const int alive = CountAlive();
  const int total = CountTotal();
  if (!((alive == 1 && total >= 2) || alive == 0)) return;
  finished_ = true;
  finishedAtMs_ = Now();
  // At most one is still alive here, so the loops find the single survivor; with none, winnerId_
  // stays empty.
  for (const auto& m : members_)
    if (m->alive) winnerId_ = m->id;
  for (const auto& b : bots_)
    if (b->alive) winnerId_ = b->id;
  Log("match finished, winner " + (winnerId_.empty() ? std::string("none") : Escaped(winnerId_)));
}

// Marks a member or bot dead, once, and tells everyone. A member's seat is freed first, so that
// message goes out ahead of the elimination; the match state after it may finish the match.
void RelayRoom::Eliminate(const std::string& victimId, std::string killerId) {
  // A finished match has its winner and its last counts: a death after them (the winner still in the zone) is no
  // elimination, so every client, also one that left at the finish, holds the same list.
  if (finished_) return;
  if (Member* m = FindMember(victimId)) {
    if (!m->alive) return;
    m->alive = false;
    FreeSeatsOf(victimId);
  } else if (Bot* b = FindBot(victimId)) {
    if (!b->alive) return;
    b->alive = false;
  } else {
    return;
  }
  // The elimination goes out before the match state that counts it.
  const NetworkEliminationEvent elimination{std::move(killerId), victimId, Seconds(Now())};
  Broadcast(MessageOf(Keys::Elimination, Codec::Encode(elimination)));
  MaybeBroadcastMatchState(false);
}

void RelayRoom::FreeSeatsOf(const std::string& playerId) {
  Member* member = FindMember(playerId);
  if (!member || member->seat.empty()) return;
  // Copied, since clearing the member's seat would lose the id needed for seats_ and the message.
  const std::string vehicle = member->seat;
  member->seat.clear();
  seats_.erase(vehicle);
  const NetworkSeatEvent freed{playerId, vehicle, false, true, Seconds(Now())};
  Broadcast(MessageOf(Keys::Seat, Codec::Encode(freed)));
}

// ---- timers ----

RelayRoom::EndReason RelayRoom::Tick() {
  std::lock_guard lock(mutex_);
  // After the end each further tick does nothing but return the same reason.
  if (ended_ != EndReason::None) return ended_;
  const std::int64_t now = Now();

  // Starts without the missing members once the first join is long enough ago, so one who never
  // comes cannot hold up the match.
  if (clockStartMs_ < 0 && firstJoinMs_ >= 0 && now - firstJoinMs_ >= settings_.clockStartDelayMs) StartClock();

  // Silent connections are pinged, then closed; lost players are eliminated after the grace time.
  ForEachConnection([&](Connection& c) {
    if (!c.open) return;
    const std::int64_t silent = now - c.lastHeardMs;
    // Tested before the ping. With a ping after 10 s and a close after 30 s, a silent client is
    // pinged at about 10 and 20 s and closed at 30.
    if (silent >= settings_.silentCloseMs) {
      counters_.Dropped("silent");
      CloseConnection(c, 1001, "silent");
    } else if (silent >= settings_.pingAfterMs && (c.lastPingMs < 0 || now - c.lastPingMs >= settings_.pingAfterMs)) {
      c.lastPingMs = now;
      c.peer->Ping();
    }
  });
  for (const auto& m : members_) {
    // Skips the connected, those whose loss has been dealt with and those still within the grace
    // time.
    if (m->connection || m->lostSinceMs < 0 || now - m->lostSinceMs < settings_.lostGraceMs) continue;
    m->lostSinceMs = -1;
    const bool wasAlive = m->alive;
    if (wasAlive) Eliminate(m->id, "");
    // Needed as well as Eliminate, which returns before freeing the seat if the member was already
    // dead or the match is finished.
    FreeSeatsOf(m->id);
    // Snapshots of bots are accepted from the authority only and the role does not pass on, so its
    // bots go with it.
    if (m->id == authorityId_)
      for (const auto& b : bots_)
        if (b->alive) Eliminate(b->id, "");
    if (wasAlive) Log("user " + Escaped(m->id) + " lost for good");
  }

  if (clockStartMs_ >= 0) {
    if (now >= nextWorldStateMs_) {
      // Counted from now and not from the missed due time, so a late tick does not cause a burst
      // of sends to catch up.
      nextWorldStateMs_ = now + settings_.worldStateIntervalMs;
      BroadcastWorldState();
    }
    if (Active() && now >= nextBotZoneMs_) {
      nextBotZoneMs_ = now + settings_.botZoneIntervalMs;
      BotZoneDamage();
    }
    const bool periodic = now >= nextMatchStateMs_;
    if (periodic) nextMatchStateMs_ = now + settings_.matchStateIntervalMs;
    // Called on each tick, not only when the periodic one is due, because the match can also
    // become finished merely by the countdown running out.
    MaybeBroadcastMatchState(periodic);
  }

  // Each connection has its own due time, first set when it joined, so their flushes need not fall
  // in the same tick.
  ForEachConnection([&](Connection& c) {
    if (!c.open || now < c.nextFlushMs) return;
    c.nextFlushMs = now + settings_.snapshotFlushMs;
    Flush(c);
  });
  // Only after the flushes, as they are what moves the cursors on.
  TrimSnapshots();

  EndReason reason = EndReason::None;
  // The order decides which reason is reported when several hold. A finished match lingers for a
  // while so that clients can still receive the result, and an endsAtMs of 0 means no age limit.
  if (finished_ && now - finishedAtMs_ >= settings_.finishedLingerMs)
    reason = EndReason::Finished;
  else if (connections_.empty() && emptySinceMs_ >= 0 && now - emptySinceMs_ >= settings_.emptyLingerMs)
    reason = EndReason::Empty;
  else if (info_.endsAtMs > 0 && now >= info_.endsAtMs)
    reason = EndReason::Aged;
  if (reason != EndReason::None) {
    ended_ = reason;
    // Walks a copy, because CloseConnection erases from connections_.
    for (const auto& c : std::vector<std::shared_ptr<Connection>>(connections_)) CloseConnection(*c, 1000, "room ended");
    // Indexed by the value of EndReason, so the words have to stay in its order.
    static constexpr const char* kWhy[] = {"", "finished", "empty", "aged"};
    Log(std::string("ended (") + kWhy[static_cast<int>(reason)] + "): " + counters_.Format());
  }
  return ended_;
}

// ---- read-outs ----

void RelayRoom::LogStopped() const {
  std::lock_guard lock(mutex_);
  // A room that ended by itself has already logged its counters in Tick.
  if (ended_ == EndReason::None) Log("stopped while open: " + counters_.Format());
}

RelayCounters RelayRoom::Counters() const {
  std::lock_guard lock(mutex_);
  return counters_;
}

std::string RelayRoom::BotAuthority() const {
  std::lock_guard lock(mutex_);
  return authorityId_;
}

bool RelayRoom::ClockRunning() const {
  std::lock_guard lock(mutex_);
  return clockStartMs_ >= 0;
}

// Empty for a user without an open connection, even one who is a member of the room.
std::optional<std::int64_t> RelayRoom::HeardAtMs(std::string_view userId) const {
  std::lock_guard lock(mutex_);
  for (const auto& c : connections_)
    if (c->userId == userId && c->open) return c->lastHeardMs;
  return std::nullopt;
}

bool RelayRoom::Finished() const {
  std::lock_guard lock(mutex_);
  return finished_;
}

}  // namespace Zor::Networking::Relay
