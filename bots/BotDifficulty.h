#pragma once
// BotDifficulty: the three difficulty presets of the modular bot AI.

namespace Zor::Bots {

enum class BotDifficulty {
  Easy = 0,    ///< slow decisions, wide aim error, long pauses
  Normal = 1,  ///< the defaults
  Hard = 2     ///< quick decisions, tight aim, short pauses
};

}  // namespace Zor::Bots
