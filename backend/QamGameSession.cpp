/*
 * Keeps the signed-in player's token and user fields in one State per application, mirrors them in
 * PlayerPrefs, and builds the game API requests that carry the token. Until Load or Save runs, the
 * state is empty and signed out; Load copies the stored keys in, while Save and UpdateUser change
 * the state first and then write it out. Each change ends by bringing SupabaseSession in line.
 * Device credentials are apart from this state and are kept in the preferences.
 */
#include "backend/QamGameSession.h"

#include "backend/QamGameApiConfig.h"
#include "backend/SupabaseSession.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Singleton.h"
#include "engine/crypto/Guid.h"
#include "engine/text/Text.h"

namespace Zor::Backend {
namespace {

using engine::PlayerPrefs;

struct State {
  std::string accessToken;
  std::string userId;
  std::string username;
  std::string displayName;
  std::string characterId = std::string(QamGameSession::DefaultCharacterId);
};

State& S() { return engine::PerApplication<State>(); }

std::string CharacterOrDefault(std::string_view id) {
  return id.empty() ? std::string(QamGameSession::DefaultCharacterId) : std::string(id);
}

// Leaves the token key alone, as UpdateUser changes the user but not the token; Save writes that
// key itself.
void WriteUserKeys(const State& s) {
  PlayerPrefs::SetString(QamGameSession::UserKey, s.userId);
  PlayerPrefs::SetString(QamGameSession::UsernameKey, s.username);
  PlayerPrefs::SetString(QamGameSession::DisplayKey, s.displayName);
  PlayerPrefs::SetString(QamGameSession::CharacterKey, CharacterOrDefault(s.characterId));
}

// A random (version 4) GUID from the engine's secure random source, as 32 lower-case hex digits.
std::string NewGuidHex() { return engine::Guid::NewGuid().ToStringN(); }

// Looks at the session when the request is built; signed out, the request goes without the header.
void AddAuthorization(QamRequest& request) {
  if (QamGameSession::IsAuthenticated()) request.SetHeader("Authorization", "Bearer " + S().accessToken);
}

}  // namespace

const std::string& QamGameSession::AccessToken() { return S().accessToken; }
const std::string& QamGameSession::UserId() { return S().userId; }
const std::string& QamGameSession::Username() { return S().username; }
const std::string& QamGameSession::DisplayName() { return S().displayName; }
const std::string& QamGameSession::CharacterId() { return S().characterId; }

// Both parts are needed: a token without a user id counts as signed out.
bool QamGameSession::IsAuthenticated() { return !engine::IsBlank(S().accessToken) && !engine::IsBlank(S().userId); }

void QamGameSession::Load() {
  auto& s = S();
  s.accessToken = PlayerPrefs::GetString(TokenKey);
  s.userId = PlayerPrefs::GetString(UserKey);
  s.username = PlayerPrefs::GetString(UsernameKey);
  s.displayName = PlayerPrefs::GetString(DisplayKey);
  s.characterId = PlayerPrefs::GetString(CharacterKey, DefaultCharacterId);
  SyncCompatibilitySession();
}

void QamGameSession::Save(const std::optional<std::string>& token, const std::optional<QamApiUser>& user) {
  auto& s = S();
  s.accessToken = token.value_or("");
  // A missing user clears the old values instead of keeping them, so nothing of the previous
  // player is left over.
  s.userId = user ? user->id.value_or("") : "";
  s.username = user ? user->username.value_or("") : "";
  s.displayName = user ? user->display_name.value_or("") : "";
  s.characterId = CharacterOrDefault(user ? user->character_id.value_or("") : "");
  PlayerPrefs::SetString(TokenKey, s.accessToken);
  WriteUserKeys(s);
  PlayerPrefs::Save();
  SyncCompatibilitySession();
}

void QamGameSession::UpdateUser(const std::optional<QamApiUser>& user) {
  if (!user) return;
  auto& s = S();
  // Unlike in Save, an absent field keeps its old value, so a reply with only a display name
  // changes just that.
  if (user->id) s.userId = *user->id;
  if (user->username) s.username = *user->username;
  if (user->display_name) s.displayName = *user->display_name;
  if (user->character_id) s.characterId = *user->character_id;
  WriteUserKeys(s);
  PlayerPrefs::Save();
  SyncCompatibilitySession();
}

// Signs out but keeps the username, display name, character and device credentials.
void QamGameSession::ClearToken() {
  auto& s = S();
  s.accessToken.clear();
  s.userId.clear();
  PlayerPrefs::DeleteKey(TokenKey);
  PlayerPrefs::DeleteKey(UserKey);
  PlayerPrefs::Save();
  SupabaseSession::Clear();
}

void QamGameSession::ResetLocalIdentity() {
  // A fresh State has the default character. The device keys go too, so the next
  // EnsureDeviceCredentials makes a new pair.
  S() = State{};
  for (auto key : {TokenKey, UserKey, UsernameKey, DisplayKey, CharacterKey, DeviceIdKey, DeviceSecretKey}) {
    PlayerPrefs::DeleteKey(key);
  }
  PlayerPrefs::Save();
  SupabaseSession::Clear();
}

void QamGameSession::EnsureDeviceCredentials(std::string& deviceId, std::string& deviceSecret) {
  deviceId = PlayerPrefs::GetString(DeviceIdKey);
  deviceSecret = PlayerPrefs::GetString(DeviceSecretKey);
  // Id and secret are filled in separately, so a stored half is kept and only the blank one is
  // made.
  if (engine::IsBlank(deviceId)) {
    deviceId = NewGuidHex();
    PlayerPrefs::SetString(DeviceIdKey, deviceId);
  }
  if (engine::IsBlank(deviceSecret)) {
    // Two GUIDs of 32 digits each give a secret of 64 hex digits.
    deviceSecret = NewGuidHex() + NewGuidHex();
    PlayerPrefs::SetString(DeviceSecretKey, deviceSecret);
  }
  PlayerPrefs::Save();
}

std::unique_ptr<QamRequest> QamGameSession::Get(std::string_view path) {
  auto request = std::make_unique<QamRequest>("GET", QamGameApiConfig::BaseUrl() + std::string(path));
  request->SetTimeout(RequestTimeoutSeconds);
  AddAuthorization(*request);
  return request;
}

std::unique_ptr<QamRequest> QamGameSession::JsonRequest(std::string_view path, std::string_view method,
                                                        const std::optional<std::string>& json) {
  auto request = std::make_unique<QamRequest>(std::string(method), QamGameApiConfig::BaseUrl() + std::string(path));
  // An absent or empty text is sent as "{}", so the body is never empty under a JSON Content-Type.
  request->SetBody(json && !json->empty() ? *json : std::string("{}"));
  request->SetTimeout(RequestTimeoutSeconds);
  request->SetHeader("Content-Type", "application/json");
  AddAuthorization(*request);
  return request;
}

void QamGameSession::SyncCompatibilitySession() {
  if (IsAuthenticated()) {
    SupabaseSession::Save(S().accessToken, "", S().userId);
  } else {
    SupabaseSession::Clear();
  }
}

}  // namespace Zor::Backend
