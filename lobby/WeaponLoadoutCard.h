#pragma once
// WeaponLoadoutCard: a weapon stat card for authored screens: the weapon's name and class and four bars (damage,
// range, rate of fire, control) from a bound weapon configuration. Every reference may be empty.
#include <memory>

#include "engine/core/Engine.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "player/WeaponConfig.h"

namespace Zor::Presentation {

class WeaponLoadoutCard : public engine::Behaviour {
  ZOR_COMPONENT(WeaponLoadoutCard)
 public:
  engine::Ref<engine::Text> nameText;
  engine::Ref<engine::Text> classText;
  engine::Ref<engine::Slider> damageBar;    ///< damage / 60, clamped to 0..1
  engine::Ref<engine::Slider> rangeBar;     ///< range / 320, clamped to 0..1
  engine::Ref<engine::Slider> fireRateBar;  ///< rounds per second / 14, clamped to 0..1
  engine::Ref<engine::Slider> controlBar;   ///< 1 - (vertical + horizontal recoil) / 4, clamped to 0..1

  /// The bound configuration (may be null).
  const std::shared_ptr<const Combat::WeaponConfig>& Config() const { return config_; }
  void SetConfig(std::shared_ptr<const Combat::WeaponConfig> config) { config_ = std::move(config); }

  /// Stores the configuration and shows it on every set reference; nothing more for a null one.
  void Bind(std::shared_ptr<const Combat::WeaponConfig> config);

  ZOR_FIELDS(nameText, classText, damageBar, rangeBar, fireRateBar, controlBar)

 private:
  std::shared_ptr<const Combat::WeaponConfig> config_;
};

}  // namespace Zor::Presentation
