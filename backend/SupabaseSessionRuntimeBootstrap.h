#pragma once
// SupabaseSessionRuntimeBootstrap: a restore entry that offers the same start as the game-session bootstrap.
#include "engine/core/Engine.h"

namespace Zor::Backend {

class SupabaseAuthClient;

class SupabaseSessionRuntimeBootstrap : public engine::Behaviour {
  ZOR_COMPONENT(SupabaseSessionRuntimeBootstrap)
 public:
  bool HasAttemptedRestore() const { return attempted; }
  /// Always false: the restore is the game-session bootstrap's routine.
  bool IsRestoring() const { return false; }
  /// Once: loads the game session, then starts the QamGameSessionBootstrap on this object (added when missing).
  void EnsureRestoreStarted();
  /// Accepts a hosted-auth client and does nothing with it.
  void Configure(SupabaseAuthClient* client);

 private:
  bool attempted = false;
};

}  // namespace Zor::Backend
