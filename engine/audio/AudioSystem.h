#pragma once
// Internal: advances audio sources and microphone recordings in the frame's presentation step, on unscaled time.
// Created (with its frame hook) by the first source enabled or recording started in an application.

namespace engine {

class AudioSystem {
 public:
  AudioSystem();
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  /// Makes sure the current application's system (and its hook) exists.
  static void Ensure();
  /// One presentation step.
  void Step();
};

}  // namespace engine
