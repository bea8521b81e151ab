#pragma once
// LegalRuntimeConfig: the address of the privacy page, on the same host as the game API.
#include <string>

namespace Zor::Backend {

class LegalRuntimeConfig {
 public:
  /// The game API's origin followed by "/privacy/".
  static std::string PrivacyPolicyUrl();

  LegalRuntimeConfig() = delete;
};

}  // namespace Zor::Backend
