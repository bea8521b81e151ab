#pragma once
// SupabaseRuntimeConfig: where the hosted backend lives and the key that names its project. The hosted backend is
// served by the game API's own origin, so the game token that the game session mirrors into SupabaseSession only
// ever travels to the server that issued it. The publishable key names the project and grants nothing: the
// command-line flag "--hosted-key KEY", else the preference "zor.hosted.key", else "zor-local-publishable-key".
#include <string>
#include <string_view>

namespace Zor::Backend {

class SupabaseRuntimeConfig {
 public:
  static constexpr std::string_view KeyFlag = "--hosted-key";
  static constexpr std::string_view KeyPreferenceKey = "zor.hosted.key";
  static constexpr std::string_view DefaultPublishableKey = "zor-local-publishable-key";

  /// The hosted project's base address (the game API origin), without a trailing "/".
  static std::string ProjectUrl();
  /// The project's publishable key, sent as "apikey" with every hosted request.
  static std::string PublishableKey();

  SupabaseRuntimeConfig() = delete;
};

}  // namespace Zor::Backend
