#pragma once
// engine::AnimatorStateInfo: what an animator reports about the state a layer plays (or is fading to).
#include <string_view>

namespace engine {

struct AnimatorStateInfo {
  int fullPathHash = 0;         ///< StringToHash("<layer name>.<state name>")
  int shortNameHash = 0;        ///< StringToHash("<state name>")
  float normalizedTime = 0.0f;  ///< time in the state over its length; keeps growing past 1 while a loop repeats
  float length = 0.0f;          ///< seconds of the state's motion
  float speed = 1.0f;           ///< the state's speed
  bool loop = false;
  bool valid = false;  ///< false when there is no such state (no controller, or no transition)

  /// True when `name` is the state's full path or its short name.
  bool IsName(std::string_view name) const;
};

}  // namespace engine
