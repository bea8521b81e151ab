#pragma once
// BotDifficultyProfile: an authored data asset that tunes a modular bot's brain and combat (editor menu entry
// "Zor/AI/Bot Difficulty"). A new profile holds the Normal preset. The ranges at the fields are the editor's sliders;
// the brain and combat clamp what they rely on.
#include <memory>
#include <string_view>

#include "bots/BotDifficulty.h"
#include "engine/core/Asset.h"
#include "engine/core/FieldMacros.h"

namespace Zor::Bots {

class BotDifficultyProfile : public engine::Asset {
 public:
  /// The editor's menu entry and the name a new asset gets.
  static constexpr std::string_view kMenuEntry = "Zor/AI/Bot Difficulty";
  static constexpr std::string_view kDefaultAssetName = "BotDifficulty";

  BotDifficultyProfile() : engine::Asset(std::string(kDefaultAssetName)) {}
  std::string_view TypeName() const override { return "BotDifficultyProfile"; }

  /// Nothing without a profile; otherwise `difficulty` = value and the seven tuning fields take the Easy or Hard
  /// preset, or the Normal one for every other value.
  static void ApplyPreset(BotDifficultyProfile* profile, BotDifficulty value);

  BotDifficulty difficulty = BotDifficulty::Normal;
  float decisionInterval = 0.45f;     ///< s between decisions, 0.15 to 1.5
  float aimErrorDegrees = 2.2f;       ///< largest pitch and yaw error of a shot, 0.25 to 6
  float aggression = 1.0f;            ///< divides the pauses between bursts, 0.5 to 1.5 (at least 0.5 in use)
  float perceptionMultiplier = 1.0f;  ///< 0.4 to 1.5; read by nothing yet
  float useCoverChance = 0.7f;        ///< chance of taking cover from a near target, 0 to 1
  float healChance = 0.8f;            ///< chance of healing when hurt, 0 to 1
  float weaponSwitchChance = 0.35f;   ///< chance of switching to the weapon for the distance, 0 to 1

  ZOR_RECORD(difficulty, decisionInterval, aimErrorDegrees, aggression, perceptionMultiplier, useCoverChance,
             healChance, weaponSwitchChance)
};

}  // namespace Zor::Bots
