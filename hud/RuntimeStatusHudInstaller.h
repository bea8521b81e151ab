#pragma once
// RuntimeStatusHudInstaller: the status HUD of the match screen, on its own object "Zor_RuntimeStatusHudInstaller".
// So far EnsureInstalled creates that object; the read-outs come with the in-match HUD.
#include <string_view>

#include "engine/core/Engine.h"

namespace Zor::Hud {

class RuntimeStatusHudInstaller : public engine::Behaviour {
  ZOR_COMPONENT(RuntimeStatusHudInstaller)
 public:
  static constexpr std::string_view kObjectName = "Zor_RuntimeStatusHudInstaller";

  /// True when the active scene is named "Match" (ignoring case); there it creates the installer object when the
  /// scene has none.
  static bool EnsureInstalled();

  ZOR_FIELDS()
};

}  // namespace Zor::Hud
