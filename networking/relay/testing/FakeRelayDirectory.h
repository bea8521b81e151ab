/*
 * Answers the relay's sign-in and room lookups from two maps that a test fills, with one mutex
 * over both and results handed back as copies, so entries may change while another thread is
 * looking them up.
 */
#pragma once
// FakeRelayDirectory: tokens and live rooms held in memory, for tests and benchmarks of the relay without the game
// API's store.
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "networking/relay/RelayDirectory.h"

namespace Zor::Networking::Relay::Testing {

class FakeRelayDirectory : public RelayDirectory {
 public:
  void AddUser(const std::string& token, const std::string& userId) {
    std::lock_guard lock(mutex_);
    users_[token] = userId;
  }
  void AddRoom(RelayRoomInfo room) {
    std::lock_guard lock(mutex_);
    // Adding a matchId that is already there replaces the room.
    rooms_[room.matchId] = std::move(room);
  }
  void RemoveRoom(const std::string& matchId) {
    std::lock_guard lock(mutex_);
    rooms_.erase(matchId);
  }

  std::optional<std::string> Authenticate(std::string_view token) override {
    std::lock_guard lock(mutex_);
    const auto it = users_.find(std::string(token));
    if (it == users_.end()) return std::nullopt;
    return it->second;
  }
  // Presence in the map is the whole test: a room past its end time is still found until
  // RemoveRoom takes it out.
  std::optional<RelayRoomInfo> FindLiveRoom(std::string_view matchId) override {
    std::lock_guard lock(mutex_);
    const auto it = rooms_.find(std::string(matchId));
    if (it == rooms_.end()) return std::nullopt;
    return it->second;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::string> users_;
  std::map<std::string, RelayRoomInfo> rooms_;
};

}  // namespace Zor::Networking::Relay::Testing
