#pragma once
// ZorLanguageSelectorLayoutRuntime: moves the lobby's language button into the lobby's safe root once per launch,
// when the application started in the lobby scene. It looks for "LanguageSelector" and "SafeRoot" every 0.2 s of
// unscaled time; when both exist it re-parents the button under the safe root at its final anchors, on top of its
// siblings, and ends; after 20 s without both it ends without moving anything. A later lobby load gets no layout
// component, so its new button stays where the language service put it.
#include <string_view>

#include "engine/core/Engine.h"

namespace Zor::Localization {

class ZorLanguageSelectorLayoutRuntime : public engine::Behaviour {
  ZOR_COMPONENT(ZorLanguageSelectorLayoutRuntime)
 public:
  static constexpr std::string_view ObjectName = "ZorLanguageSelectorLayoutRuntime";
  /// Seconds of unscaled time between two attempts, and how long the component keeps trying.
  static constexpr float RetryInterval = 0.2f;
  static constexpr float GiveUpAfter = 20.0f;

  /// Start-up hook after the first scene: in a "Lobby" scene without one, creates the layout component.
  static void Install();

  void Awake() override;
  void Update() override;

 private:
  float nextTry = 0.0f;
  float stopAt = 0.0f;
};

}  // namespace Zor::Localization
