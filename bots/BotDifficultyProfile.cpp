/*
 * Copies one of three fixed rows of tuning numbers into a profile, so a preset replaces all seven
 * values together and overwrites hand-tuned ones.
 */
#include "bots/BotDifficultyProfile.h"

namespace Zor::Bots {

namespace {

// The rows below fill these fields by position, so a reordered field silently swaps numbers.
struct Preset {
  float decisionInterval, aimErrorDegrees, aggression, perceptionMultiplier, useCoverChance, healChance,
      weaponSwitchChance;
};

constexpr Preset kEasy{0.75f, 4.4f, 0.75f, 0.8f, 0.35f, 0.55f, 0.15f};
constexpr Preset kNormal{0.45f, 2.2f, 1.0f, 1.0f, 0.7f, 0.8f, 0.35f};
constexpr Preset kHard{0.28f, 1.15f, 1.2f, 1.15f, 0.9f, 0.95f, 0.55f};

}  // namespace

void BotDifficultyProfile::ApplyPreset(BotDifficultyProfile* profile, BotDifficulty value) {
  if (!profile) return;
  profile->difficulty = value;
  // Only Easy and Hard are matched by name, which leaves Normal as the fallback row.
  const Preset& p = value == BotDifficulty::Easy ? kEasy : value == BotDifficulty::Hard ? kHard : kNormal;
  profile->decisionInterval = p.decisionInterval;
  profile->aimErrorDegrees = p.aimErrorDegrees;
  profile->aggression = p.aggression;
  profile->perceptionMultiplier = p.perceptionMultiplier;
  profile->useCoverChance = p.useCoverChance;
  profile->healChance = p.healChance;
  profile->weaponSwitchChance = p.weaponSwitchChance;
}

}  // namespace Zor::Bots
