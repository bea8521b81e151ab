/*
 * Turns an upgrade request into an Admission, an Admission into a RelayClient, and retires rooms
 * as their timers end them. Admit only decides; Open creates or finds the room and joins it, so a
 * match can end between the two calls. One mutex guards both room maps and the record of ended
 * matches, and it is released before directory lookups, joins and room ticks. When a room ends,
 * its id moves from its map to that record, which Admit and RoomFor both consult so the match is
 * not started again.
 */
#include "networking/relay/MatchRelay.h"

#include <algorithm>
#include <vector>

#include "engine/net/QueryString.h"
#include "engine/core/FieldMacros.h"
#include "engine/text/Text.h"
#include "networking/NetworkEnvelope.h"
#include "networking/wire/NetworkWireCodec.h"

namespace Zor::Networking::Relay {

namespace {

constexpr std::string_view kClassicRuleset = "classic";
/// How long an ended room without an age limit is remembered.
constexpr std::int64_t kEndedMemoryMs = 3600LL * 1000;

/// The value of the first `name` in a query ("a=1&b=2"), decoded; none when absent.
std::optional<std::string> QueryValue(std::string_view query, std::string_view name) {
  for (auto& [key, value] : engine::QueryString::Parse(query))
    if (key == name) return std::move(value);
  return std::nullopt;
}

}  // namespace

// The directory and clock are kept as references, so both must outlive the relay; the settings are
// held by value.
MatchRelay::MatchRelay(RelayDirectory& directory, const Backend::Service::Clock& clock, RelaySettings settings,
                       LogSink log)
    : directory_(directory), clock_(clock), settings_(settings), log_(std::move(log)) {}

MatchRelay::~MatchRelay() {
  // A room that has not ended yet still gives its closing account.
  for (const auto& [id, room] : rooms_) room->LogStopped();
}

MatchRelay::Admission MatchRelay::Admit(std::string_view target, std::string_view authorization) {
  Admission a;
  const std::size_t question = target.find('?');
  const std::string_view path = target.substr(0, question);
  // Without a '?' the position is npos, and npos + 1 wraps to 0, which would make the whole path
  // the query; hence the explicit empty view.
  const std::string_view query = question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
  if (path != kPath && path != kPrefixedPath) {
    a.reason = "not found";
    return a;
  }
  const std::optional<std::string> matchId = QueryValue(query, "matchId");
  if (!matchId || engine::IsBlank(*matchId)) {
    a.status = 400;
    a.reason = "matchId is required";
    return a;
  }
  // An absent parameter compares as an empty optional, so batching is on for exactly "1" and off
  // for "true" or no value.
  a.batching = QueryValue(query, "snapshotBatch") == std::optional<std::string>("1");
  // Local test mode skips the directory just for an empty header; a token that is sent still goes
  // through the checks below. The empty user id left here is what tells Open to wait for a first
  // record.
  if (settings_.localTest && authorization.empty()) {
    a.status = 101;
    a.room = RelayRoomInfo{*matchId, std::string(kClassicRuleset), {}, 0};
    return a;
  }
  constexpr std::string_view kBearer = "Bearer ";
  // The size test uses <= so that "Bearer " alone, seven characters with no token after it, is
  // refused before the directory is asked.
  if (authorization.size() <= kBearer.size() || authorization.substr(0, kBearer.size()) != kBearer) {
    a.status = 401;
    a.reason = "a bearer token is required";
    return a;
  }
  const std::optional<std::string> user = directory_.Authenticate(authorization.substr(kBearer.size()));
  if (!user) {
    a.status = 401;
    a.reason = "the token is not valid";
    return a;
  }
  {
    // The lock covers just the ended-match check, so the directory lookup below never holds up
    // other callers. The check comes first because the directory may still report a match live
    // after its room ended here.
    std::lock_guard lock(mutex_);
    const std::int64_t now = clock_.NowMs();
    // Entries whose time has been reached are dropped here, which keeps the record from growing
    // with each finished match.
    std::erase_if(ended_, [now](const auto& e) { return e.second <= now; });
    if (ended_.count(*matchId) > 0) {
      a.status = 404;
      a.reason = "the match is over";
      return a;
    }
  }
  std::optional<RelayRoomInfo> room = directory_.FindLiveRoom(*matchId);
  if (!room) {
    a.status = 404;
    a.reason = "no live room";
    return a;
  }
  if (std::find(room->members.begin(), room->members.end(), *user) == room->members.end()) {
    a.status = 403;
    a.reason = "not a member of the room";
    return a;
  }
  if (room->ruleset != kClassicRuleset && room->ruleset != RelayCombatRoom::kRuleset) {
    a.status = 400;
    a.reason = "the room's ruleset is not served";
    return a;
  }
  a.status = 101;
  a.userId = *user;
  a.room = std::move(*room);
  return a;
}

template <class RoomT>
std::shared_ptr<RoomT> MatchRelay::RoomFor(std::map<std::string, std::shared_ptr<RoomT>, std::less<>>& rooms,
                                          const RelayRoomInfo& info) {
  // Lookup and creation share one lock, so two first connections arriving together get the same
  // room.
  std::lock_guard lock(mutex_);
  // Repeats Admit's check because a tick may have ended the match since then; without it a late
  // Open would make a fresh room for a finished match.
  if (ended_.count(info.matchId) > 0) return nullptr;
  auto it = rooms.find(info.matchId);
  if (it == rooms.end()) it = rooms.emplace(info.matchId, std::make_shared<RoomT>(info, clock_, settings_, log_)).first;
  return it->second;
}

template <class RoomT>
void MatchRelay::TickAll(std::map<std::string, std::shared_ptr<RoomT>, std::less<>>& rooms,
                         const std::vector<std::shared_ptr<RoomT>>& live,
                         const std::function<bool(std::string_view)>& mine) {
  for (const auto& room : live) {
    if (mine && !mine(room->matchId())) continue;
    // The room's timers run without the relay's lock; the shared pointer in the list keeps the
    // room alive even after it is erased from the map below.
    if (room->Tick() == RelayRoom::EndReason::None) continue;
    // Erasing the room and recording its end happen under one lock, so RoomFor can't see the id
    // missing from both and make the room anew.
    std::lock_guard lock(mutex_);
    rooms.erase(room->matchId());
    // A member may still ask for the room while the game API holds it live: the match stays over.
    const std::int64_t endsAt = room->EndsAtMs();
    // A future end time is kept as it is; otherwise the hour applies. With now at 1,000,000, an
    // end of 1,500,000 stays, while an end of 0 becomes 4,600,000.
    ended_[room->matchId()] = endsAt > clock_.NowMs() ? endsAt : clock_.NowMs() + kEndedMemoryMs;
  }
}

std::shared_ptr<RelayClient> MatchRelay::Open(const Admission& admitted, std::shared_ptr<RelayPeer> peer) {
  if (admitted.status != 101 || !peer) return nullptr;
  if (admitted.room.ruleset == RelayCombatRoom::kRuleset) {
    const auto room = RoomFor(combatRooms_, admitted.room);
    auto connection = room ? room->Join(admitted.userId, std::move(peer), admitted.room.members) : nullptr;
    if (!connection) return nullptr;
    return std::make_shared<RelayClient>(room, std::move(connection));
  }
  const auto room = RoomFor(rooms_, admitted.room);
  if (!room) return nullptr;
  // No user id means a tokenless local connection: the client gets the room and the peer, and the
  // join waits for Bound.
  if (admitted.userId.empty()) return std::make_shared<RelayClient>(room, std::move(peer), admitted.batching);
  auto connection = room->Join(admitted.userId, std::move(peer), admitted.batching, admitted.room.members);
  if (!connection) return nullptr;
  return std::make_shared<RelayClient>(room, std::move(connection));
}

namespace {
/// The sender field of a first record.
struct FirstRecord {
  std::string playerId;
  ZOR_RECORD(playerId)
};
}  // namespace

bool RelayClient::Bound(std::optional<std::string_view> firstText) {
  // Serializes the binding, so two frames arriving at once cannot both join the room with the same
  // peer.
  std::lock_guard lock(bindMutex_);
  // No waiting peer means the binding is settled: true if a room is held, false after a refused
  // first record, whose room was dropped.
  if (!unboundPeer_) return room_ || combatRoom_;
  if (!firstText) return false;
  NetworkEnvelope envelope;
  FirstRecord record;
  // OnBinary passes a default view with a null data pointer, which tells a binary frame from a
  // text one even if the text is empty.
  const bool text = firstText->data() != nullptr;
  // The payload is itself encoded text inside the envelope, so the sender takes two decodes.
  if (!text || !NetworkWireCodec::Decode(*firstText, envelope) ||
      !NetworkWireCodec::Decode(envelope.payload, record) || engine::IsBlank(record.playerId)) {
    unboundPeer_->Close(text ? 1008 : 1003, text ? "the first record names no player" : "text only");
    unboundPeer_.reset();
    room_.reset();
    return false;
  }
  // The member list is empty because a tokenless admission has none. After a successful join the
  // caller passes this same text on to the room, so the first record also counts as a message.
  connection_ = room_->Join(record.playerId, std::move(unboundPeer_), batching_, {});
  unboundPeer_.reset();
  if (!connection_) room_.reset();
  return room_ != nullptr;
}

// An empty function selects all rooms, since TickAll filters only when one is set.
void MatchRelay::Tick() { Tick({}); }

void MatchRelay::Tick(const std::function<bool(std::string_view matchId)>& mine) {
  // The rooms of both rulesets, taken under one lock into this thread's lists (their buffers kept from tick to tick).
  thread_local std::vector<std::shared_ptr<RelayCombatRoom>> combat;
  thread_local std::vector<std::shared_ptr<RelayRoom>> classic;
  combat.clear();
  classic.clear();
  {
    std::lock_guard lock(mutex_);
    for (const auto& [id, room] : combatRooms_) combat.push_back(room);
    for (const auto& [id, room] : rooms_) classic.push_back(room);
  }
  TickAll(combatRooms_, combat, mine);
  TickAll(rooms_, classic, mine);
  // Dropping the references now lets an ended room be freed; left in the thread's lists, it would
  // live until this thread's next tick.
  combat.clear();
  classic.clear();
}

std::size_t MatchRelay::RoomCount() const {
  std::lock_guard lock(mutex_);
  return rooms_.size() + combatRooms_.size();
}

// The result shares ownership, so it stays usable if a tick removes the room meanwhile.
std::shared_ptr<RelayCombatRoom> MatchRelay::CombatRoom(std::string_view matchId) const {
  std::lock_guard lock(mutex_);
  const auto it = combatRooms_.find(matchId);
  return it == combatRooms_.end() ? nullptr : it->second;
}

std::shared_ptr<RelayRoom> MatchRelay::Room(std::string_view matchId) const {
  std::lock_guard lock(mutex_);
  const auto it = rooms_.find(matchId);
  return it == rooms_.end() ? nullptr : it->second;
}

}  // namespace Zor::Networking::Relay
