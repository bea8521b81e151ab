/*
 * Passes the session restore on to the QamGameSessionBootstrap of the same object.
 */
#include "backend/SupabaseSessionRuntimeBootstrap.h"

#include "backend/QamGameSession.h"
#include "backend/QamGameSessionBootstrap.h"

namespace Zor::Backend {

void SupabaseSessionRuntimeBootstrap::EnsureRestoreStarted() {
  if (attempted) return;
  // Set before the work, so a repeated call returns at once, even if no bootstrap could be
  // started.
  attempted = true;
  QamGameSession::Load();
  auto* bootstrap = GetComponent<QamGameSessionBootstrap>();
  if (!bootstrap) bootstrap = gameObject()->AddComponent<QamGameSessionBootstrap>();
  if (bootstrap) bootstrap->EnsureStarted();
}

void SupabaseSessionRuntimeBootstrap::Configure(SupabaseAuthClient* /*client*/) {}

}  // namespace Zor::Backend
