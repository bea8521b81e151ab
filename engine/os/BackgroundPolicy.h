#pragma once
// engine::BackgroundPolicy: whether the application keeps running its frames while it is in the background (not
// focused or paused). Off by default, as on phones; the host's frame loop reads it. Per application.

namespace engine {

class BackgroundPolicy {
 public:
  static bool runInBackground();
  static void SetRunInBackground(bool enabled);
};

}  // namespace engine
