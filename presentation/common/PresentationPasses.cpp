/*
 * Runs a callback a bounded number of times as a coroutine that can be tied to a scene by name and
 * by load count.
 */
#include "presentation/common/PresentationPasses.h"

#include "engine/core/SceneManager.h"
#include "engine/text/Text.h"

namespace Zor::Presentation {

bool ActiveSceneIs(const std::string& name) {
  return engine::EqualsIgnoreCase(engine::SceneManager::GetActiveScene().name(), name);
}

// Both parameters are taken by value, so the coroutine holds its own copies across its waits.
engine::Routine RunPasses(PassSchedule schedule, std::function<void(int)> pass) {
  if (!schedule.sceneName.empty() && !ActiveSceneIs(schedule.sceneName)) co_return;
  // Read before the first wait, so a load during that wait can also end the routine before pass 0.
  const int startLoads = engine::SceneManager::loadCount();
  if (schedule.waitOneFrame) co_await engine::NextFrame();
  if (schedule.firstDelaySeconds > 0.0) co_await engine::WaitForSecondsRealtime(schedule.firstDelaySeconds);
  for (int i = 0; i < schedule.passes; ++i) {
    if (i > 0) {
      if (schedule.intervalSeconds > 0.0) {
        co_await engine::WaitForSecondsRealtime(schedule.intervalSeconds);
      } else {
        co_await engine::NextFrame();
      }
    }
    if (schedule.endAfterSceneLoad && engine::SceneManager::loadCount() != startLoads) co_return;
    if (pass) pass(i);
  }
}

}  // namespace Zor::Presentation
