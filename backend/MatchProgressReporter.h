#pragma once
// MatchProgressReporter: saves the local player's match result to the game API once per match. So far it is the
// component and its find-or-create installer; listening to the match and saving come with the progress reporter.
#include <string_view>

#include "engine/core/Engine.h"

namespace Zor::Backend {

class MatchProgressReporter : public engine::Behaviour {
  ZOR_COMPONENT(MatchProgressReporter)
 public:
  static constexpr std::string_view kObjectName = "MatchProgressReporter";

  /// In a scene named "Match" (ignoring case): the scene's first reporter, else a new one on the object
  /// "MatchProgressReporter" (reused when it exists). Elsewhere none.
  static MatchProgressReporter* EnsureInstalled();

  ZOR_FIELDS()
};

}  // namespace Zor::Backend
