#pragma once
// StarterParachuteVisual: the holder of a parachutist's authored canopy. At creation it instantiates the canopy
// template beneath its object as the inactive child "QAM_Parachute_Authored", 4.2 m up, and hands it to the object's
// parachute controller; Show switches the canopy on or off. A missing template logs one error per attempt.
#include <string_view>

#include "engine/core/Engine.h"

namespace Zor::Presentation {

class StarterParachuteVisual : public engine::Behaviour {
  ZOR_COMPONENT(StarterParachuteVisual)
 public:
  static constexpr std::string_view AuthoredPath = "Models/QAM/qam_parachute_mk1";

  /// Builds the canopy once (nothing when it exists; an error line when the template is missing).
  void Build();
  /// Builds first when needed, then activates or deactivates the canopy.
  void Show(bool visible);

  void Awake() override;

  engine::Ref<engine::GameObject> authoredVisual;  ///< the canopy, empty until built

  ZOR_FIELDS(authoredVisual)
};

}  // namespace Zor::Presentation
