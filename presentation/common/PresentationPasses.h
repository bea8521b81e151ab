#pragma once
// PresentationPasses: the bounded pass routine of the presentation services. A service composes the look of a scene
// in a fixed number of passes after each scene load, spaced in real time, never every frame:
//
//   PassSchedule s;  s.waitOneFrame = true;  s.passes = 12;  s.intervalSeconds = 0.25;  s.sceneName = "Match";
//   StartCoroutine(RunPasses(s, [this](int) { BindAll(); }));
//
// Each pass finds its targets again; nothing is cached across passes by the routine itself.
#include <functional>
#include <string>

#include "engine/core/Routine.h"

namespace Zor::Presentation {

/// When and how often a pass routine runs its passes.
struct PassSchedule {
  bool waitOneFrame = false;       ///< wait one frame before the first pass
  double firstDelaySeconds = 0.0;  ///< then this much real time before the first pass (0: none)
  int passes = 1;                  ///< number of passes (none when 0 or less)
  double intervalSeconds = 0.0;    ///< real time between two passes (0: one frame)
  std::string sceneName;           ///< not empty: the routine ends at once unless the active scene's name equals it
                                   ///< ignoring case (tested once, when the routine starts)
  bool endAfterSceneLoad = false;  ///< end before a pass once another scene has loaded since the routine started
};

/// The usual schedule of a match-scene service: `passes` passes `intervalSeconds` apart (after one frame when
/// `waitOneFrame`), only when the active scene is "Match", ending once another scene has loaded.
inline PassSchedule MatchPasses(int passes, double intervalSeconds, bool waitOneFrame = false) {
  PassSchedule schedule;
  schedule.waitOneFrame = waitOneFrame;
  schedule.passes = passes;
  schedule.intervalSeconds = intervalSeconds;
  schedule.sceneName = "Match";
  schedule.endAfterSceneLoad = true;
  return schedule;
}

/// The active scene's name equals `name` ignoring case.
bool ActiveSceneIs(const std::string& name);

/// The routine: the scene test, the first wait, then `pass(index)` for index 0 .. passes - 1 with the interval
/// between them; it ends after the last pass.
engine::Routine RunPasses(PassSchedule schedule, std::function<void(int)> pass);

}  // namespace Zor::Presentation
