#pragma once
// RelayCombatRoom: one match room of the relay under the server-authoritative trial ruleset "combat_v1". The relay
// simulates every player itself at 20 Hz: movement at 5 m/s from the latest "move" input (which lapses after 0.5 s)
// inside |x|, |z| <= 63 m around a cover block, shots as 260 m rays from 1.3 m up against player capsules and the
// cover, reloads, healing and six loot items. Clients send only "combat_input" records; each connection gets
// "combat_rules" on joining, then a "combat_state" after every tick that changed something, "combat_shot" for each
// shot and "combat_rejected" with a reason for a refused input. All timing comes from the injected clock; every
// operation is thread-safe (one lock per room).
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/service/Clock.h"
#include "engine/math/Vector3.h"
#include "networking/NetworkServerCombatPlayer.h"
#include "networking/NetworkServerCombatState.h"
#include "networking/relay/RelayCounters.h"
#include "networking/relay/RelayDirectory.h"
#include "networking/relay/RelayPeer.h"
#include "networking/relay/RelayRoom.h"
#include "networking/relay/RelaySettings.h"

namespace Zor::Networking::Relay {

class RelayCombatRoom {
 public:
  using LogSink = std::function<void(const std::string&)>;
  struct Connection;

  static constexpr std::string_view kRuleset = "combat_v1";
  // The rules.
  static constexpr std::int64_t kTickMs = 50;           ///< 20 Hz
  static constexpr float kSpawnRadius = 20.0f;
  static constexpr float kArenaHalfExtent = 63.0f;
  static constexpr float kMoveSpeed = 5.0f;             ///< m/s
  static constexpr std::int64_t kMoveLapseMs = 500;
  static constexpr std::int64_t kFireIntervalMs = 100;
  static constexpr float kFireRange = 260.0f;
  static constexpr float kEyeHeight = 1.3f;
  static constexpr float kCapsuleRadius = 0.4f;
  static constexpr float kCapsuleHeight = 1.8f;
  static constexpr float kShotDamage = 20.0f;
  static constexpr float kMaxHealth = 100.0f;
  static constexpr int kMagazine = 30;
  static constexpr int kStartReserve = 90;
  static constexpr std::int64_t kReloadMs = 2000;
  static constexpr int kStartMedkits = 1;
  static constexpr float kHealAmount = 50.0f;
  static constexpr std::int64_t kHealMs = 3000;
  static constexpr int kAmmoLootAmount = 30;
  static constexpr float kPickupReach = 2.0f;
  static constexpr std::int64_t kRejectSpacingMs = 1000;  ///< a malformed input's reason goes back at most this often
  /// The cover block: centre and full size.
  static constexpr engine::Vector3 CoverCentre() { return {10.0f, 1.5f, 10.0f}; }
  static constexpr engine::Vector3 CoverSize() { return {4.0f, 3.0f, 4.0f}; }

  RelayCombatRoom(RelayRoomInfo info, const Backend::Service::Clock& clock, const RelaySettings& settings,
                  LogSink log);
  ~RelayCombatRoom();
  RelayCombatRoom(const RelayCombatRoom&) = delete;
  RelayCombatRoom& operator=(const RelayCombatRoom&) = delete;

  const std::string& matchId() const { return info_.matchId; }
  /// When the room stops being live at the game API (0: no limit known).
  std::int64_t EndsAtMs() const { return info_.endsAtMs; }

  /// Adds a connection of `userId`: an earlier connection of the same user is closed and replaced; the player keeps
  /// its state and counters. The connection first gets "combat_rules" and the current state. Null once the room has
  /// ended (or without a user id).
  std::shared_ptr<Connection> Join(const std::string& userId, std::shared_ptr<RelayPeer> peer,
                                   const std::vector<std::string>& members);
  void OnText(const std::shared_ptr<Connection>& connection, std::string_view text);
  /// A binary message: closes the connection with 1003.
  void OnBinary(const std::shared_ptr<Connection>& connection);
  void OnHeard(const std::shared_ptr<Connection>& connection);
  void OnClosed(const std::shared_ptr<Connection>& connection);
  /// Runs the simulation's ticks due by now, pings and the room's end.
  RelayRoom::EndReason Tick();

  // Read-outs (tests, benchmarks).
  RelayCounters Counters() const;
  /// The state as it would be sent now (the version is the last one sent).
  NetworkServerCombatState State() const;
  std::optional<NetworkServerCombatPlayer> Player(std::string_view id) const;

  struct Fighter;

 private:
  using Message = std::shared_ptr<const std::string>;
  void Input(Connection& from, std::string_view payload);
  void Reject(Connection& from, std::string_view reason, bool spaced);
  void Step();
  bool Fire(Fighter& shooter, engine::Vector3 direction, int seq);
  void Send(Connection& to, const Message& message);
  void Broadcast(const Message& message);
  Message StateMessage() const;
  NetworkServerCombatState BuildState() const;
  void Detach(Connection& connection);
  Fighter* Find(std::string_view id);
  Fighter& Spawn(const std::string& id);
  void Log(const std::string& line) const;
  std::int64_t Now() const { return clock_.NowMs(); }

  mutable std::mutex mutex_;
  RelayRoomInfo info_;
  const Backend::Service::Clock& clock_;
  RelaySettings settings_;
  LogSink log_;
  RelayCounters counters_;
  std::vector<std::unique_ptr<Fighter>> fighters_;  // in the order first seen
  std::vector<std::shared_ptr<Connection>> connections_;
  std::vector<NetworkServerLoot> loot_;
  std::int64_t nextTickMs_ = -1;
  int version_ = 0;
  bool changed_ = false;
  int nextShotId_ = 1;
  std::int64_t emptySinceMs_ = -1;
  RelayRoom::EndReason ended_ = RelayRoom::EndReason::None;
};

}  // namespace Zor::Networking::Relay
