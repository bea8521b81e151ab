/*
 * Builds the privacy page's address on each call from the game API's origin.
 */
#include "backend/LegalRuntimeConfig.h"

#include "backend/QamGameApiConfig.h"

namespace Zor::Backend {

std::string LegalRuntimeConfig::PrivacyPolicyUrl() { return QamGameApiConfig::Origin() + "/privacy/"; }

}  // namespace Zor::Backend
