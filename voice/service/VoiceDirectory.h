#pragma once
// VoiceDirectory: what the voice service asks the game API's store before it acts on a request: who a bearer token
// acts for, and which squad a user belongs to now. Blocking (the answers may wait on the store): call it off the
// network threads.
#include <optional>
#include <string>
#include <string_view>

namespace Zor::Voice::Service {

class VoiceDirectory {
 public:
  virtual ~VoiceDirectory() = default;
  /// The user a bearer token acts for, or none for an unknown, revoked or expired token.
  virtual std::optional<std::string> Authenticate(std::string_view token) = 0;
  /// The id of the user's current squad, or empty when the user is in none. Throws std::exception when the store
  /// cannot tell (the request is answered 500 and no session is touched).
  virtual std::string SquadOf(const std::string& userId) = 0;
};

}  // namespace Zor::Voice::Service
