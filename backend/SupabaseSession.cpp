/*
 * Holds the three session values in one shared State and mirrors them to the preference store. The
 * getters read memory alone, so stored values count only once Load has run. Save and Clear change
 * both places.
 */
#include "backend/SupabaseSession.h"

#include "engine/core/PlayerPrefs.h"
#include "engine/core/Singleton.h"
#include "engine/text/Text.h"

namespace Zor::Backend {
namespace {

struct State {
  std::string accessToken;
  std::string refreshToken;
  std::string userId;
};

State& S() { return engine::PerApplication<State>(); }

}  // namespace

// The getters return references into the shared State, so a later Save, Load or Clear changes what
// the holder sees. Copy a value that must outlast a wait.
const std::string& SupabaseSession::AccessToken() { return S().accessToken; }
const std::string& SupabaseSession::RefreshToken() { return S().refreshToken; }
const std::string& SupabaseSession::UserId() { return S().userId; }

// The refresh token plays no part in this test.
bool SupabaseSession::IsSignedIn() { return !engine::IsBlank(S().accessToken) && !engine::IsBlank(S().userId); }

void SupabaseSession::Save(std::string_view accessToken, std::string_view refreshToken, std::string_view userId) {
  auto& s = S();
  s.accessToken = accessToken;
  s.refreshToken = refreshToken;
  s.userId = userId;
  engine::PlayerPrefs::SetString(AccessKey, s.accessToken);
  engine::PlayerPrefs::SetString(RefreshKey, s.refreshToken);
  engine::PlayerPrefs::SetString(UserKey, s.userId);
  engine::PlayerPrefs::Save();
}

void SupabaseSession::Load() {
  auto& s = S();
  s.accessToken = engine::PlayerPrefs::GetString(AccessKey);
  s.refreshToken = engine::PlayerPrefs::GetString(RefreshKey);
  s.userId = engine::PlayerPrefs::GetString(UserKey);
}

void SupabaseSession::Clear() {
  auto& s = S();
  s = State{};
  // With the keys left in place, the next Load would bring the old session back.
  engine::PlayerPrefs::DeleteKey(AccessKey);
  engine::PlayerPrefs::DeleteKey(RefreshKey);
  engine::PlayerPrefs::DeleteKey(UserKey);
  engine::PlayerPrefs::Save();
}

}  // namespace Zor::Backend
