#pragma once
// SupabaseSession: the hosted-auth session (access token, refresh token, user id), held in memory and in the
// preference store. Its IsSignedIn is the system-wide test for an online identity; UserId is the player id on the
// relay and AccessToken the bearer of the relay and of voice signalling. The game session mirrors itself into it.
// Main thread only. The tokens are credentials: never logged.
#include <string>
#include <string_view>

namespace Zor::Backend {

class SupabaseSession {
 public:
  static constexpr std::string_view AccessKey = "zor.supabase.access";
  static constexpr std::string_view RefreshKey = "zor.supabase.refresh";
  static constexpr std::string_view UserKey = "zor.supabase.user";

  static const std::string& AccessToken();
  static const std::string& RefreshToken();
  static const std::string& UserId();
  /// True when AccessToken and UserId are both not blank.
  static bool IsSignedIn();

  /// Sets the three values, writes their keys and flushes the store.
  static void Save(std::string_view accessToken, std::string_view refreshToken, std::string_view userId);
  /// Reads the three keys (absent: empty); no flush.
  static void Load();
  /// Empties the three values, deletes their keys and flushes the store.
  static void Clear();

  SupabaseSession() = delete;
};

}  // namespace Zor::Backend
