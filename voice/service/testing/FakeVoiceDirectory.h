#pragma once
// Test helper: a VoiceDirectory of fixed tokens, users and squads. Thread-safe.
#include <map>
#include <mutex>
#include <string>

#include "voice/service/VoiceDirectory.h"

namespace Zor::Voice::Service::Testing {

class FakeVoiceDirectory final : public VoiceDirectory {
 public:
  /// `token` signs in `userId`, a member of `squadId` (empty: of none).
  void Add(const std::string& token, const std::string& userId, const std::string& squadId) {
    const std::lock_guard lock(mutex_);
    users_[token] = userId;
    squads_[userId] = squadId;
  }
  void MoveToSquad(const std::string& userId, const std::string& squadId) {
    const std::lock_guard lock(mutex_);
    squads_[userId] = squadId;
  }
  std::optional<std::string> Authenticate(std::string_view token) override {
    const std::lock_guard lock(mutex_);
    const auto it = users_.find(std::string(token));
    return it == users_.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  std::string SquadOf(const std::string& userId) override {
    const std::lock_guard lock(mutex_);
    const auto it = squads_.find(userId);
    return it == squads_.end() ? std::string() : it->second;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::string> users_;
  std::map<std::string, std::string> squads_;
};

}  // namespace Zor::Voice::Service::Testing
