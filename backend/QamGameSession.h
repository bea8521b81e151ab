#pragma once
// QamGameSession: who is signed in to the game API (token, user id, username, display name, character id), held in
// memory and mirrored in the preference store, plus the device's guest credentials and the two request builders
// through which every game-API request is made. Every change goes through the operations below, each of which
// flushes the store and keeps SupabaseSession in step (after Load, Save and UpdateUser it holds the game token and
// user id when authenticated and is cleared otherwise). Main thread only. The token and the device secret are
// credentials: they never reach a log line or a status text.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "backend/QamApiUser.h"
#include "backend/QamRequest.h"

namespace Zor::Backend {

class QamGameSession {
 public:
  static constexpr std::string_view TokenKey = "qam.session.token";
  static constexpr std::string_view UserKey = "qam.session.user";
  static constexpr std::string_view UsernameKey = "qam.session.username";
  static constexpr std::string_view DisplayKey = "qam.session.display";
  static constexpr std::string_view CharacterKey = "qam.session.character";
  static constexpr std::string_view DeviceIdKey = "qam.device.id";
  static constexpr std::string_view DeviceSecretKey = "qam.device.secret";
  /// CharacterId when nothing is stored.
  static constexpr std::string_view DefaultCharacterId = "soldier_01";
  /// Time-out of every game-API request, in seconds.
  static constexpr double RequestTimeoutSeconds = 10.0;

  static const std::string& AccessToken();
  static const std::string& UserId();
  static const std::string& Username();
  static const std::string& DisplayName();
  static const std::string& CharacterId();
  /// True when AccessToken and UserId are both not blank. Every client tests it before sending.
  static bool IsAuthenticated();

  /// Reads the five session keys (absent: empty, the character "soldier_01"), then mirrors.
  static void Load();
  /// Stores a fresh sign-in: the token (none: empty) and the user's four fields (none: empty, the character
  /// "soldier_01"); writes the five keys, flushes, mirrors.
  static void Save(const std::optional<std::string>& token, const std::optional<QamApiUser>& user);
  /// Does nothing for no user. Otherwise each present field replaces the current value; writes the user, username,
  /// display and character keys (not the token key), flushes, mirrors.
  static void UpdateUser(const std::optional<QamApiUser>& user);
  /// Empties the token and user id, deletes their keys, flushes, clears SupabaseSession. Names, character and the
  /// device credentials remain.
  static void ClearToken();
  /// Empties all five values (the character becomes "soldier_01"), deletes all seven keys including the device
  /// credentials, flushes, clears SupabaseSession.
  static void ResetLocalIdentity();
  /// The stored device id and secret, creating each one that is blank (id: one random GUID, secret: two, each as 32
  /// lower-case hex digits); always flushes.
  static void EnsureDeviceCredentials(std::string& deviceId, std::string& deviceSecret);

  /// A GET of BaseUrl + path (not sent): 10 s time-out, "Authorization: Bearer <token>" when authenticated.
  static std::unique_ptr<QamRequest> Get(std::string_view path);
  /// A request of `method` with the JSON body (none: "{}"), "Content-Type: application/json", 10 s time-out and
  /// the same Authorization rule (not sent).
  static std::unique_ptr<QamRequest> JsonRequest(std::string_view path, std::string_view method,
                                                 const std::optional<std::string>& json = std::nullopt);

  QamGameSession() = delete;

 private:
  static void SyncCompatibilitySession();
};

}  // namespace Zor::Backend
