#pragma once
// QamGameSessionBootstrap: signs the device in to the game API once per lobby start, without asking the player.
// Its creation loads the saved session; its first update (or EnsureStarted) runs the bootstrap: a saved token is
// confirmed with "/me", and otherwise (or when refused) the device's guest account is created or re-opened through
// "/auth/guest" with the device credentials. Completed is raised exactly once per run. When the server cannot be
// reached the game stays playable offline.
#include <optional>
#include <string>
#include <string_view>

#include "backend/QamSessionRecords.h"
#include "engine/core/Engine.h"

namespace Zor::Backend {

class QamGameSessionBootstrap : public engine::Behaviour {
  ZOR_COMPONENT(QamGameSessionBootstrap)
 public:
  static constexpr std::string_view InvalidResponse = "Invalid QAM session response.";

  bool HasAttempted() const { return attempted; }
  bool IsBusy() const { return busy; }

  /// Does nothing while attempted or busy; otherwise sets attempted and starts the bootstrap routine.
  void EnsureStarted();
  /// Does nothing while busy (the running routine raises Completed for a new subscriber too); otherwise clears
  /// attempted and calls EnsureStarted.
  void Retry();

  /// (true, "") on success, (false, reason) otherwise; raised after busy is cleared.
  engine::Event<bool, std::string> Completed;

  void Awake() override;
  void Update() override;

  /// The guest username for a device id: "QAM" + its last 8 characters (the whole id when shorter).
  static std::string GuestUsername(std::string_view deviceId);

 private:
  engine::Routine Run();
  void Finish(bool ok, const std::string& text);

  bool attempted = false;
  bool busy = false;
  bool firstUpdateDone = false;
};

}  // namespace Zor::Backend
