/*
 * Shows a bound weapon configuration as texts and bars, each stat as a fraction of a fixed
 * ceiling, so that a weapon at or beyond a ceiling fills its bar.
 */
#include "lobby/WeaponLoadoutCard.h"

#include <algorithm>
#include <string>

#include "player/WeaponClass.h"

namespace Zor::Presentation {
namespace {

void SetBar(engine::Slider* bar, float value) {
  if (bar) bar->SetValue(std::clamp(value, 0.0f, 1.0f));
}

}  // namespace

void WeaponLoadoutCard::Bind(std::shared_ptr<const Combat::WeaponConfig> config) {
  config_ = std::move(config);
  const Combat::WeaponConfig* weapon = config_.get();
  if (!weapon) return;
  if (auto* name = nameText.get()) name->SetText(weapon->displayName);
  if (auto* kind = classText.get()) kind->SetText(std::string(Combat::WeaponClassName(weapon->weaponClass)));
  SetBar(damageBar.get(), weapon->damage / 60.0f);
  SetBar(rangeBar.get(), weapon->range / 320.0f);
  SetBar(fireRateBar.get(), weapon->roundsPerSecond / 14.0f);
  // Control is inverted recoil: 1.0 vertical plus 0.6 horizontal gives 0.4, so the bar shows 0.6.
  SetBar(controlBar.get(), 1.0f - std::clamp((weapon->verticalRecoil + weapon->horizontalRecoil) * 0.25f, 0.0f, 1.0f));
}

}  // namespace Zor::Presentation
