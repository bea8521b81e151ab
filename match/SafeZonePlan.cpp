/*
 * Builds the default plan: waits and shrinks get shorter while radius cuts, centre shifts and
 * damage grow, over 535 seconds in all.
 */
#include "match/SafeZonePlan.h"

namespace Zor::BattleRoyale {

SafeZonePlan::SafeZonePlan() : engine::Asset("SafeZonePlan") {
  phases = {
      {90.0f, 70.0f, 0.72f, 0.35f, 1.0f},   //
      {65.0f, 55.0f, 0.55f, 0.45f, 2.0f},   //
      {50.0f, 45.0f, 0.42f, 0.55f, 4.0f},   //
      {35.0f, 35.0f, 0.30f, 0.65f, 7.0f},   //
      {25.0f, 28.0f, 0.18f, 0.75f, 11.0f},  //
      {15.0f, 22.0f, 0.08f, 0.85f, 16.0f},
  };
}

}  // namespace Zor::BattleRoyale
