#pragma once
// BackendConfig: an authored data asset with the hosted backend's address and client-side keys. Nothing in the game
// reads it: the hosted clients take their address and key from SupabaseRuntimeConfig.
#include <string>
#include <string_view>

#include "engine/core/Asset.h"
#include "engine/text/Text.h"

namespace Zor::Backend {

class BackendConfig final : public engine::Asset {
 public:
  /// Where the editor creates one, and the name a new one gets.
  static constexpr std::string_view MenuPath = "Zor/Backend Config";
  static constexpr std::string_view DefaultAssetName = "BackendConfig";
  static constexpr std::string_view SupabaseUrlTooltip =
      "Supabase project URL. Do not store service_role or secret keys here.";
  static constexpr std::string_view PublishableKeyTooltip = "Client-safe Supabase publishable key only.";
  static constexpr std::string_view CloudflareUrlTooltip = "Optional Cloudflare API base URL for game services.";

  BackendConfig() : engine::Asset(std::string(DefaultAssetName)) {}
  std::string_view TypeName() const override { return "BackendConfig"; }

  /// True when both the project address and the publishable key are not blank.
  bool HasSupabaseClientConfig() const { return !engine::IsBlank(supabaseUrl) && !engine::IsBlank(supabasePublishableKey); }

  // Authored values.
  std::string supabaseUrl;
  std::string supabasePublishableKey;
  std::string cloudflareApiBaseUrl;
};

}  // namespace Zor::Backend
