/*
 * Runs one combat match on the relay's side: client inputs change per-player records on arrival,
 * and a fixed 50 ms step advances what takes time, namely movement, reloads and healing. Join
 * creates or re-attaches a player, OnText decodes a message and hands it to Input, and Tick runs
 * the due steps, then the silence checks and the room's end. These entry points and the read-outs
 * lock the mutex, while the private helpers rely on it being held already. Handlers mark changed_
 * and Step turns that into one versioned state broadcast, whereas Fire sends its shot at once.
 * Fighters outlive their connections, so a returning user keeps health and sequence numbers.
 */
#include "networking/relay/RelayCombatRoom.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "networking/NetworkCombatInput.h"
#include "networking/NetworkEnvelope.h"
#include "networking/NetworkMessageKeys.h"
#include "networking/NetworkServerCombatShot.h"
#include "networking/wire/NetworkWireCodec.h"

namespace Zor::Networking::Relay {

using Codec = NetworkWireCodec;
using Keys = NetworkMessageKeys;
using engine::Vector3;

namespace {

/// The rules as "combat_rules" announces them.
struct CombatRules {
  std::string ruleset;
  int tickRate = 0;
  float moveSpeed = 0;
  float maxHealth = 0;
  float damage = 0;
  int magazine = 0;
  int reserve = 0;
  float reloadSeconds = 0;
  float healAmount = 0;
  float healSeconds = 0;
  float pickupReach = 0;
  ZOR_RECORD(ruleset, tickRate, moveSpeed, maxHealth, damage, magazine, reserve, reloadSeconds, healAmount,
             healSeconds, pickupReach)
};

/// The fixed loot: four ammunition boxes and two medical kits.
std::vector<NetworkServerLoot> StartLoot() {
  // Ids must stay unique, because a pickup looks an item up by its id and takes the first match.
  return {
      {"ammo-1", "ammo", RelayCombatRoom::kAmmoLootAmount, {0.0f, 0.0f, 6.0f}},
      {"ammo-2", "ammo", RelayCombatRoom::kAmmoLootAmount, {0.0f, 0.0f, -6.0f}},
      {"ammo-3", "ammo", RelayCombatRoom::kAmmoLootAmount, {-25.0f, 0.0f, 25.0f}},
      {"ammo-4", "ammo", RelayCombatRoom::kAmmoLootAmount, {25.0f, 0.0f, -25.0f}},
      {"medkit-1", "medkit", 1, {6.0f, 0.0f, 0.0f}},
      {"medkit-2", "medkit", 1, {-6.0f, 0.0f, 0.0f}},
  };
}

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

float Length(const Vector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

/// Distance along a unit ray to a box, or a negative value when it misses (or starts inside).
float RayBox(const Vector3& origin, const Vector3& dir, const Vector3& centre, const Vector3& size) {
  // Starting at 0 cuts off whatever lies behind the origin, so a ray that begins inside the box
  // comes back as 0.
  float tMin = 0.0f;
  float tMax = std::numeric_limits<float>::max();
  const float o[3] = {origin.x, origin.y, origin.z};
  const float d[3] = {dir.x, dir.y, dir.z};
  const float lo[3] = {centre.x - size.x / 2, centre.y - size.y / 2, centre.z - size.z / 2};
  const float hi[3] = {centre.x + size.x / 2, centre.y + size.y / 2, centre.z + size.z / 2};
  for (int axis = 0; axis < 3; ++axis) {
    // A ray parallel to this pair of faces never crosses them, so it can only hit if it already
    // runs between them; dividing by such a small number would be meaningless.
    if (std::fabs(d[axis]) < 1e-8f) {
      if (o[axis] < lo[axis] || o[axis] > hi[axis]) return -1.0f;
      continue;
    }
    // Entry and exit distance for this axis. From (20, 0) at 45 degrees towards (0, 20) the
    // cover's x faces 8 and 12 give 16.97 and 11.31, swapped to 11.31..16.97; z gives the same
    // span, so the ray enters after 11.31 m.
    float t1 = (lo[axis] - o[axis]) / d[axis];
    float t2 = (hi[axis] - o[axis]) / d[axis];
    if (t1 > t2) std::swap(t1, t2);
    tMin = std::max(tMin, t1);
    tMax = std::min(tMax, t2);
    // The spans of the axes no longer overlap, so the ray is never within all three at once.
    if (tMin > tMax) return -1.0f;
  }
  return tMin;
}

/// Distance along a unit ray to a sphere's surface, or a negative value.
float RaySphere(const Vector3& origin, const Vector3& dir, const Vector3& centre, float radius) {
  const Vector3 m{origin.x - centre.x, origin.y - centre.y, origin.z - centre.z};
  // b is negative while the ray approaches the centre, and c is positive while the origin is
  // outside the sphere.
  const float b = m.x * dir.x + m.y * dir.y + m.z * dir.z;
  const float c = m.x * m.x + m.y * m.y + m.z * m.z - radius * radius;
  if (c > 0.0f && b > 0.0f) return -1.0f;
  // The quadratic's leading term is 1 only because the direction has unit length. With radius 0.4
  // and a centre 10 m straight ahead, b is -10, c 99.84 and disc 0.16, which gives 9.6 m.
  const float disc = b * b - c;
  if (disc < 0.0f) return -1.0f;
  // An origin inside the sphere has its entry point behind it; the clamp reports that as a hit at
  // distance 0.
  return std::max(0.0f, -b - std::sqrt(disc));
}

/// Distance along a unit ray to an upright capsule standing on `feet`, or a negative value.
float RayCapsule(const Vector3& origin, const Vector3& dir, const Vector3& feet, float radius, float height) {
  // Centres of the two end spheres: with feet at 0, radius 0.4 and height 1.8 they lie at 0.4 and
  // 1.4.
  const float bottom = feet.y + radius;
  const float top = feet.y + height - radius;
  float best = -1.0f;
  // Keeps the nearest candidate; a negative best means nothing has been hit yet, and negative
  // distances are ignored.
  auto take = [&best](float t) {
    if (t >= 0.0f && (best < 0.0f || t < best)) best = t;
  };
  const float ox = origin.x - feet.x;
  const float oz = origin.z - feet.z;
  // Squared horizontal part of the direction. For an almost vertical ray it nears zero and the
  // division below would blow up, so such a ray is tested against the end spheres alone.
  const float a = dir.x * dir.x + dir.z * dir.z;
  if (a > 1e-10f) {
    const float b = 2.0f * (ox * dir.x + oz * dir.z);
    const float c = ox * ox + oz * oz - radius * radius;
    const float disc = b * b - 4.0f * a * c;
    if (disc >= 0.0f) {
      const float t = (-b - std::sqrt(disc)) / (2.0f * a);
      const float y = origin.y + t * dir.y;
      // The cylinder in the formula is endless, so a side hit counts only between the sphere
      // centres; above and below them the spheres decide.
      if (t >= 0.0f && y >= bottom && y <= top) take(t);
    }
  }
  // The capsule is the union of cylinder and spheres, so the smallest of the three distances is
  // where the ray enters it.
  take(RaySphere(origin, dir, {feet.x, bottom, feet.z}, radius));
  take(RaySphere(origin, dir, {feet.x, top, feet.z}, radius));
  return best;
}

// Treats a player as a point by growing the block by the capsule radius: x from 8 to 12 becomes
// 7.6 to 12.4. The comparison is strict, so standing exactly on the grown edge is allowed.
bool InsideCoverFootprint(float x, float z) {
  const Vector3 c = RelayCombatRoom::CoverCentre();
  const Vector3 s = RelayCombatRoom::CoverSize();
  const float r = RelayCombatRoom::kCapsuleRadius;
  return std::fabs(x - c.x) < s.x / 2 + r && std::fabs(z - c.z) < s.z / 2 + r;
}

}  // namespace

// One client link, shared between the room and whoever feeds it messages. Once open is false,
// OnText ignores its messages and Send skips it, even if it is still listed.
struct RelayCombatRoom::Connection {
  std::string userId;
  std::shared_ptr<RelayPeer> peer;
  bool open = true;
  std::int64_t lastHeardMs = 0;
  // Compared with lastHeardMs to allow one ping per silence; -1 means none was sent yet.
  std::int64_t lastPingMs = -1;
  std::int64_t lastRejectMs = -1;
};

// A player's record plus the timers behind it. Only state goes out in broadcasts; the times are
// clock milliseconds, with -1 for not set.
struct RelayCombatRoom::Fighter {
  NetworkServerCombatPlayer state;
  std::shared_ptr<Connection> connection;
  float moveX = 0.0f;
  float moveZ = 0.0f;
  // When the last move input arrived; setting it to -1 stops the player at the next step.
  std::int64_t moveAtMs = -1;
  std::int64_t lastFireMs = -1;
  std::int64_t reloadEndsMs = -1;
  std::int64_t healEndsMs = -1;
  // Health still to be handed out by the running heal.
  float healLeft = 0.0f;
};

// The clock is kept by reference and must outlive the room, while the settings are copied, so
// later changes to the caller's object have no effect here.
RelayCombatRoom::RelayCombatRoom(RelayRoomInfo info, const Backend::Service::Clock& clock,
                                 const RelaySettings& settings, LogSink log)
    : info_(std::move(info)), clock_(clock), settings_(settings), log_(std::move(log)), loot_(StartLoot()) {}

// Defined here because Fighter is incomplete in the header and destroying the unique_ptrs needs
// the full type.
RelayCombatRoom::~RelayCombatRoom() = default;

void RelayCombatRoom::Log(const std::string& line) const {
  if (log_) log_("relay combat room " + Codec::EscapeForLog(info_.matchId) + ": " + line);
}

// The pointer stays valid for the room's life: fighters are held by unique_ptr and are never
// erased, so growth of the vector does not move them.
RelayCombatRoom::Fighter* RelayCombatRoom::Find(std::string_view id) {
  for (auto& f : fighters_)
    if (f->state.playerId == id) return f.get();
  return nullptr;
}

RelayCombatRoom::Fighter& RelayCombatRoom::Spawn(const std::string& id) {
  auto fighter = std::make_unique<Fighter>();
  // Spots on the ring follow the room's member order (join order for ids outside it), eight to a turn at least.
  const auto member = std::find(info_.members.begin(), info_.members.end(), id);
  // An id outside the member list goes after the members, counted by arrival: with 3 members and 2
  // fighters present it gets slot 5, which is 225 degrees on a ring of 8.
  const std::size_t slot = member != info_.members.end() ? static_cast<std::size_t>(member - info_.members.begin())
                                                          : info_.members.size() + fighters_.size();
  // Up to eight members stand 45 degrees apart; ten would stand 36 degrees apart. The modulo below
  // wraps higher slots round, so a late outsider can share a spot.
  const std::size_t spots = std::max<std::size_t>(8, info_.members.size());
  const double angle = 2.0 * std::numbers::pi * static_cast<double>(slot % spots) / static_cast<double>(spots);
  NetworkServerCombatPlayer& p = fighter->state;
  p.playerId = id;
  p.position = {static_cast<float>(kSpawnRadius * std::cos(angle)), 0.0f,
                static_cast<float>(kSpawnRadius * std::sin(angle))};
  p.health = kMaxHealth;
  p.ammo = kMagazine;
  p.reserve = kStartReserve;
  p.medkits = kStartMedkits;
  p.alive = true;
  fighters_.push_back(std::move(fighter));
  return *fighters_.back();
}

// Attaches a user to its fighter, spawning one on the first visit. The rules must be sent before
// the state, since clients are promised that order.
std::shared_ptr<RelayCombatRoom::Connection> RelayCombatRoom::Join(const std::string& userId,
                                                                   std::shared_ptr<RelayPeer> peer,
                                                                   const std::vector<std::string>& members) {
  std::lock_guard lock(mutex_);
  if (ended_ != RelayRoom::EndReason::None || !peer || userId.empty()) return nullptr;
  // An empty list keeps the known members; a new list only influences fighters spawned from now
  // on.
  if (!members.empty()) info_.members = members;
  auto connection = std::make_shared<Connection>();
  connection->userId = userId;
  connection->peer = std::move(peer);
  connection->lastHeardMs = Now();
  connections_.push_back(connection);
  // Someone is here again, so the countdown to closing an empty room starts afresh next time.
  emptySinceMs_ = -1;
  // The first join starts the simulation; later joins leave its rhythm alone.
  if (nextTickMs_ < 0) nextTickMs_ = Now() + kTickMs;
  // Values follow the field order of CombatRules. Milliseconds are converted on the way: a 50 ms
  // tick becomes a rate of 20, a 2000 ms reload 2.0 seconds.
  CombatRules rules{std::string(kRuleset), static_cast<int>(1000 / kTickMs), kMoveSpeed, kMaxHealth, kShotDamage,
                    kMagazine, kStartReserve, kReloadMs / 1000.0f, kHealAmount, kHealMs / 1000.0f, kPickupReach};
  Send(*connection, std::make_shared<const std::string>(Codec::EncodeMessage(Keys::CombatRules, rules)));
  Fighter* fighter = Find(userId);
  if (!fighter) fighter = &Spawn(userId);
  if (fighter->connection && fighter->connection->open) {
    // Marked closed before the peer is told, so that anything still arriving on the old link is
    // ignored.
    fighter->connection->open = false;
    fighter->connection->peer->Close(1000, "replaced");
  }
  // Overwriting the link protects the newcomer: when the old connection's close is reported later,
  // Detach finds no fighter pointing at it and leaves this one connected.
  fighter->connection = connection;
  fighter->state.connected = true;
  changed_ = true;
  // Sent with the last version, without raising it; the change marked above makes the next step
  // broadcast a newer one.
  Send(*connection, StateMessage());
  return connection;
}

void RelayCombatRoom::OnText(const std::shared_ptr<Connection>& connection, std::string_view text) {
  std::lock_guard lock(mutex_);
  if (!connection || !connection->open) return;
  Connection& from = *connection;
  // Counts as a sign of life before the message is judged, so even a refused text puts off the
  // silence limit.
  from.lastHeardMs = Now();
  counters_.Received();
  // Checked before decoding, so an oversized text costs no parsing.
  if (text.size() > settings_.maxInboundBytes) {
    counters_.Dropped("too large");
    from.open = false;
    from.peer->Close(1009, "message too large");
    Detach(from);
    return;
  }
  NetworkEnvelope envelope;
  if (!Codec::DecodeStrict(text, envelope) || envelope.type != Keys::CombatInput) {
    counters_.Dropped("unparsable");
    Reject(from, "bad_input", true);
    return;
  }
  Input(from, envelope.payload);
}

// With spaced set, replies to malformed input are limited per connection: after one at 0 ms,
// another at 400 ms is swallowed and one at 1000 ms goes out. Refusals by the game rules pass
// false and neither wait for nor restart that interval.
void RelayCombatRoom::Reject(Connection& from, std::string_view reason, bool spaced) {
  if (spaced) {
    if (from.lastRejectMs >= 0 && Now() - from.lastRejectMs < kRejectSpacingMs) return;
    from.lastRejectMs = Now();
  }
  Send(from, std::make_shared<const std::string>(Codec::EncodeEnvelope(Keys::CombatRejected, reason)));
}

// Checks run from form to meaning: decoding, ownership, finite numbers and known op, sequence,
// being alive, then the op's own rule. Nothing in the player's record changes before the sequence
// check passes.
void RelayCombatRoom::Input(Connection& from, std::string_view payload) {
  NetworkCombatInput input;
  if (!Codec::DecodeStrict(payload, input) || input.playerId.empty()) {
    counters_.Dropped("combat_input:unparsable");
    Reject(from, "bad_input", true);
    return;
  }
  if (input.playerId != from.userId) {
    counters_.Dropped("combat_input:not own id");
    Reject(from, "not_own_player", true);
    return;
  }
  // Needed before the clamps below, because std::clamp hands a NaN straight through. The check
  // covers these fields for each op, whether the op uses them or not.
  const bool finite = std::isfinite(input.x) && std::isfinite(input.z) && Finite(input.direction);
  static constexpr std::string_view kOps[] = {"move", "fire", "reload", "pickup", "heal"};
  if (!finite || std::find(std::begin(kOps), std::end(kOps), input.op) == std::end(kOps)) {
    counters_.Dropped("combat_input:bad op");
    Reject(from, "bad_input", true);
    return;
  }
  Fighter* fighter = Find(from.userId);
  if (!fighter) return;
  NetworkServerCombatPlayer& p = fighter->state;
  // Each op counts separately, so a fire with seq 3 is accepted even after a move with seq 7.
  int* last = input.op == "move"     ? &p.moveSequence
              : input.op == "fire"   ? &p.fireSequence
              : input.op == "reload" ? &p.reloadSequence
              : input.op == "pickup" ? &p.pickupSequence
                                     : &p.healSequence;
  // Gaps are fine but repeats and steps back are not: after 5, a 5 or a 3 is dropped without a
  // reply, while 9 is taken.
  if (input.seq <= *last) {
    counters_.Dropped("combat_input:stale seq");
    return;
  }
  *last = input.seq;
  // The sequence numbers are part of the broadcast state, so even an input refused below leads to
  // a new state.
  changed_ = true;
  if (!p.alive) {
    Reject(from, "eliminated", false);
    return;
  }
  const std::int64_t now = Now();
  if (input.op == "move") {
    // Only the wish is stored here; Step moves the player and shortens diagonals.
    fighter->moveX = std::clamp(input.x, -1.0f, 1.0f);
    fighter->moveZ = std::clamp(input.z, -1.0f, 1.0f);
    fighter->moveAtMs = now;
  } else if (input.op == "fire") {
    // Exactly 100 ms after the last shot is allowed. The final branch of this chain calls Fire in
    // its condition, so the shot happens there, and only when the earlier refusals did not apply.
    if (fighter->lastFireMs >= 0 && now - fighter->lastFireMs < kFireIntervalMs) {
      Reject(from, "fire_rate", false);
    } else if (p.reloading) {
      Reject(from, "reloading", false);
    } else if (p.ammo <= 0) {
      Reject(from, "no_ammo", false);
    } else if (!Fire(*fighter, input.direction, input.seq)) {
      Reject(from, "bad_direction", false);
    }
  } else if (input.op == "reload") {
    if (p.reloading) {
      Reject(from, "reloading", false);
    } else if (p.ammo >= kMagazine) {
      Reject(from, "magazine_full", false);
    } else if (p.reserve <= 0) {
      Reject(from, "no_reserve", false);
    } else {
      // Rounds change hands only when Step sees the end time; until then the flag blocks firing
      // and a second reload.
      p.reloading = true;
      fighter->reloadEndsMs = now + kReloadMs;
    }
  } else if (input.op == "heal") {
    if (p.healing) {
      Reject(from, "healing", false);
    } else if (p.medkits <= 0) {
      Reject(from, "no_medkit", false);
    } else if (p.health >= kMaxHealth) {
      Reject(from, "full_health", false);
    } else {
      // The medkit is spent at the start, so a heal cut short by elimination does not give it
      // back.
      --p.medkits;
      p.healing = true;
      fighter->healEndsMs = now + kHealMs;
      fighter->healLeft = kHealAmount;
    }
  } else {  // pickup
    const auto it = std::find_if(loot_.begin(), loot_.end(),
                                 [&](const NetworkServerLoot& l) { return l.lootId == input.lootId; });
    if (it == loot_.end()) {
      Reject(from, "no_such_loot", false);
      return;
    }
    const float dx = it->position.x - p.position.x;
    const float dz = it->position.z - p.position.z;
    // Horizontal distance only, with exactly 2 m still in reach.
    if (std::sqrt(dx * dx + dz * dz) > kPickupReach) {
      Reject(from, "out_of_reach", false);
      return;
    }
    // Ammunition goes to the reserve without an upper limit; any other kind counts as medkits.
    if (it->kind == "ammo") {
      p.reserve += it->amount;
    } else {
      p.medkits += it->amount;
    }
    // Must come last, since erasing invalidates the iterator read above.
    loot_.erase(it);
  }
}

// Carries out a shot whose rate, reload and ammunition checks Input has already made. Returns
// false only for a direction too short to normalise, before a round or the fire interval is used
// up.
bool RelayCombatRoom::Fire(Fighter& shooter, Vector3 direction, int seq) {
  const float length = Length(direction);
  if (length <= Vector3::kEpsilon) return false;
  const Vector3 dir{direction.x / length, direction.y / length, direction.z / length};
  NetworkServerCombatPlayer& p = shooter.state;
  shooter.lastFireMs = Now();
  --p.ammo;
  const Vector3 origin{p.position.x, p.position.y + kEyeHeight, p.position.z};
  // Starting from the full range puts the hit point of a miss 260 m along the ray and keeps
  // farther targets out.
  float best = kFireRange;
  const float cover = RayBox(origin, dir, CoverCentre(), CoverSize());
  // The cover is tested first and players must be strictly nearer, so on equal distance the cover
  // stops the shot.
  if (cover >= 0.0f && cover < best) best = cover;
  Fighter* target = nullptr;
  for (auto& f : fighters_) {
    // The eye lies inside the shooter's own capsule, which would otherwise be hit at distance 0.
    // Eliminated players do not block shots.
    if (f.get() == &shooter || !f->state.alive) continue;
    const float t = RayCapsule(origin, dir, f->state.position, kCapsuleRadius, kCapsuleHeight);
    if (t >= 0.0f && t < best) {
      best = t;
      target = f.get();
    }
  }
  NetworkServerCombatShot shot;
  shot.attackerId = p.playerId;
  shot.seq = seq;
  // shotId counts over the whole room, while seq is the shooter's own number for the input that
  // fired.
  shot.shotId = nextShotId_++;
  shot.hitPoint = {origin.x + dir.x * best, origin.y + dir.y * best, origin.z + dir.z * best};
  if (target) {
    NetworkServerCombatPlayer& victim = target->state;
    shot.targetId = victim.playerId;
    shot.damage = kShotDamage;
    victim.health = std::max(0.0f, victim.health - kShotDamage);
    if (victim.health <= 0.0f) {
      victim.alive = false;
      // Step skips the dead, so a reload or heal left running would show in the broadcasts for
      // good.
      victim.reloading = false;
      victim.healing = false;
      target->moveAtMs = -1;
      Log("player " + Codec::EscapeForLog(victim.playerId) + " eliminated by " + Codec::EscapeForLog(p.playerId));
    }
  }
  // Goes out at once, ahead of the state with the lowered health, which waits for the next step.
  Broadcast(std::make_shared<const std::string>(Codec::EncodeMessageDirect(Keys::CombatShot, shot)));
  return true;
}

void RelayCombatRoom::Step() {
  // The tick's scheduled time rather than the clock's, so that steps run late in a row each see
  // their own moment.
  const std::int64_t now = nextTickMs_;
  constexpr float dt = static_cast<float>(kTickMs) / 1000.0f;
  for (auto& f : fighters_) {
    NetworkServerCombatPlayer& p = f->state;
    if (!p.alive) continue;
    // A move given right on a tick drives the ten ticks at 50 to 500 ms after it, 2.5 m at full
    // speed.
    if (f->moveAtMs >= 0 && now - f->moveAtMs <= kMoveLapseMs) {
      float x = f->moveX;
      float z = f->moveZ;
      const float length = std::sqrt(x * x + z * z);
      // Only long vectors are shortened: (-1, -1) becomes about -0.71 on each axis, while (-0.4,
      // 0) stays and means 2 m/s.
      if (length > 1.0f) {
        x /= length;
        z /= length;
      }
      if (length > Vector3::kEpsilon) {
        const float nx = std::clamp(p.position.x + x * kMoveSpeed * dt, -kArenaHalfExtent, kArenaHalfExtent);
        const float nz = std::clamp(p.position.z + z * kMoveSpeed * dt, -kArenaHalfExtent, kArenaHalfExtent);
        // Slide along the cover: each axis moves unless it would enter the block.
        if (!InsideCoverFootprint(nx, p.position.z)) p.position.x = nx;
        // Uses the x just updated. Testing both axes from the old position could let a diagonal
        // step slip into the block's corner.
        if (!InsideCoverFootprint(p.position.x, nz)) p.position.z = nz;
        changed_ = true;
      }
    }
    if (p.reloading && now >= f->reloadEndsMs) {
      // Fills what is missing as far as the reserve goes: 12 rounds loaded and 10 in reserve end
      // as 22 and 0.
      const int take = std::min(kMagazine - p.ammo, p.reserve);
      p.ammo += take;
      p.reserve -= take;
      p.reloading = false;
      changed_ = true;
    }
    if (p.healing) {
      // Share of one tick: 50 * 0.05 / 3, about 0.83 health.
      const float share = kHealAmount * dt / (static_cast<float>(kHealMs) / 1000.0f);
      // The last tick hands out whatever remains, which absorbs rounding. Health is capped at the
      // maximum, but the heal still runs its time.
      const float gain = now >= f->healEndsMs ? f->healLeft : std::min(share, f->healLeft);
      f->healLeft -= gain;
      p.health = std::min(kMaxHealth, p.health + gain);
      if (now >= f->healEndsMs || f->healLeft <= 0.0f) p.healing = false;
      changed_ = true;
    }
  }
  // All changes since the last step leave as one state, and the version rises only here.
  if (changed_) {
    changed_ = false;
    ++version_;
    Broadcast(StateMessage());
  }
}

// Once the room has ended, further calls just return the same reason.
RelayRoom::EndReason RelayCombatRoom::Tick() {
  std::lock_guard lock(mutex_);
  if (ended_ != RelayRoom::EndReason::None) return ended_;
  const std::int64_t now = Now();
  if (nextTickMs_ >= 0) {
    // A late timer catches up by whole ticks, at most a second's worth.
    if (now - nextTickMs_ > 1000) nextTickMs_ = now - 1000;
    // A timer 120 ms late runs three steps, due 120, 70 and 20 ms ago; with the cap above, one
    // call runs 21 at most.
    while (nextTickMs_ <= now) {
      Step();
      nextTickMs_ += kTickMs;
    }
  }
  // Iterates over a copy because Detach erases from connections_; the copy also keeps each
  // connection alive through its turn.
  for (const auto& c : std::vector<std::shared_ptr<Connection>>(connections_)) {
    if (!c->open) continue;
    if (now - c->lastHeardMs >= settings_.silentCloseMs) {
      c->open = false;
      c->peer->Close(1001, "silent");
      Detach(*c);
    } else if (now - c->lastHeardMs >= settings_.pingAfterMs && (c->lastPingMs < c->lastHeardMs)) {
      // No further ping follows until something newer has been heard.
      c->lastPingMs = now;
      c->peer->Ping();
    }
  }
  if (connections_.empty()) {
    // The countdown starts at the first Tick that finds the room empty, and Join resets it.
    if (emptySinceMs_ < 0) emptySinceMs_ = now;
    if (now - emptySinceMs_ >= settings_.emptyLingerMs) ended_ = RelayRoom::EndReason::Empty;
  }
  if (ended_ == RelayRoom::EndReason::None && info_.endsAtMs > 0 && now >= info_.endsAtMs)
    ended_ = RelayRoom::EndReason::Aged;
  if (ended_ != RelayRoom::EndReason::None) {
    for (const auto& c : connections_)
      if (c->open) c->peer->Close(1000, "room ended");
    connections_.clear();
    Log("ended; " + counters_.Format());
  }
  return ended_;
}

void RelayCombatRoom::OnBinary(const std::shared_ptr<Connection>& connection) {
  std::lock_guard lock(mutex_);
  if (!connection || !connection->open) return;
  counters_.Dropped("binary");
  connection->open = false;
  connection->peer->Close(1003, "text only");
  Detach(*connection);
}

void RelayCombatRoom::OnHeard(const std::shared_ptr<Connection>& connection) {
  std::lock_guard lock(mutex_);
  if (connection) connection->lastHeardMs = Now();
}

// Harmless for a connection the room closed itself: a second Detach finds nothing left to undo.
void RelayCombatRoom::OnClosed(const std::shared_ptr<Connection>& connection) {
  std::lock_guard lock(mutex_);
  if (!connection) return;
  connection->open = false;
  Detach(*connection);
}

// Unlinks a connection but keeps its fighter in the match. The caller must hold its own
// shared_ptr, as the erase at the end may drop the room's last one.
void RelayCombatRoom::Detach(Connection& connection) {
  for (auto& f : fighters_) {
    if (f->connection.get() != &connection) continue;
    f->connection.reset();
    f->state.connected = false;
    // Stops the player at once instead of letting the last move run out its half second.
    f->moveAtMs = -1;
    changed_ = true;
  }
  std::erase_if(connections_, [&](const auto& c) { return c.get() == &connection; });
}

// Measures what is queued before this message. A peer over the limit is cut off rather than
// served, and connections_ is left untouched here.
void RelayCombatRoom::Send(Connection& to, const Message& message) {
  if (!to.open) return;
  if (to.peer->QueuedBytes() > settings_.maxBacklogBytes) {
    to.open = false;
    to.peer->CloseNow(1008, "too slow");
    return;
  }
  to.peer->Send(message);
  counters_.Sent();
}

// The text is encoded once and shared by the receivers.
void RelayCombatRoom::Broadcast(const Message& message) {
  for (const auto& c : std::vector<std::shared_ptr<Connection>>(connections_)) Send(*c, message);
}

NetworkServerCombatState RelayCombatRoom::State() const {
  std::lock_guard lock(mutex_);
  return BuildState();
}

// Expects the lock to be held: StateMessage calls it from locked code, and std::mutex cannot be
// taken twice by one thread. State is the locking way in.
NetworkServerCombatState RelayCombatRoom::BuildState() const {
  NetworkServerCombatState state;
  state.ruleset = std::string(kRuleset);
  state.version = version_;
  state.players.reserve(fighters_.size());
  for (const auto& f : fighters_) state.players.push_back(f->state);
  state.loot = loot_;
  return state;
}

RelayCombatRoom::Message RelayCombatRoom::StateMessage() const {
  return std::make_shared<const std::string>(Codec::EncodeMessage(Keys::CombatState, BuildState()));
}

RelayCounters RelayCombatRoom::Counters() const {
  std::lock_guard lock(mutex_);
  return counters_;
}

// Returns a copy, also for a player who has disconnected; empty only for an id that has not
// joined.
std::optional<NetworkServerCombatPlayer> RelayCombatRoom::Player(std::string_view id) const {
  std::lock_guard lock(mutex_);
  for (const auto& f : fighters_)
    if (f->state.playerId == id) return f->state;
  return std::nullopt;
}

}  // namespace Zor::Networking::Relay
