/*
 * Works out the hosted address and key anew on each call and caches neither here.
 */
#include "backend/SupabaseRuntimeConfig.h"

#include "backend/QamGameApiConfig.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/os/Platform.h"
#include "engine/text/Text.h"

namespace Zor::Backend {

std::string SupabaseRuntimeConfig::ProjectUrl() { return QamGameApiConfig::Origin(); }

std::string SupabaseRuntimeConfig::PublishableKey() {
  std::string key = engine::Trim(engine::Platform::ArgumentValue(KeyFlag));
  // A flag value of only spaces trims to empty, so it counts as unset and the preference is tried.
  if (key.empty()) key = engine::Trim(engine::PlayerPrefs::GetString(KeyPreferenceKey));
  return key.empty() ? std::string(DefaultPublishableKey) : key;
}

}  // namespace Zor::Backend
