/*
 * Passes calls straight to the static device graphics configurator and stores no tier itself, so
 * each read reflects the configurator's present state.
 */
#include "presentation/environment/MobileQualityTier.h"

#include <algorithm>

#include "presentation/environment/DeviceGraphicsConfigurator.h"

namespace Zor::Presentation {

// A preset of 3 would read as 2, and -1 as 0.
int MobileQualityTier::ActiveTier() const { return std::clamp(Core::DeviceGraphicsConfigurator::CurrentPreset(), 0, 2); }

void MobileQualityTier::Apply(int tier) { Core::DeviceGraphicsConfigurator::ApplyPreset(tier); }

void MobileQualityTier::Awake() { Apply(Core::DeviceGraphicsConfigurator::CurrentPreset()); }

}  // namespace Zor::Presentation
