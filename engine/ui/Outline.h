#pragma once
// engine::Outline: an outline effect: four copies of the graphic in effectColor, offset by effectDistance along
// each diagonal. An Outline is a Shadow (GetComponent<Shadow>() finds it too).
#include "engine/ui/Shadow.h"

namespace engine {

class Outline final : public Shadow {
  ZOR_COMPONENT(Outline)

 public:
  ZOR_FIELDS(color_, distance_, useGraphicAlpha_)
};

}  // namespace engine
