#pragma once
// engine::AudioListener: where sound is heard from. The global volume and pause apply to every source.
#include "engine/core/Component.h"

namespace engine {

class AudioListener final : public Behaviour {
  ZOR_COMPONENT(AudioListener)

 public:
  /// The first enabled listener on an active object (creation order), else nullptr.
  static AudioListener* Find();
  /// Master volume 0..1 (1 by default); kept per application.
  static float volume();
  static void SetVolume(float v);
  /// While paused, sources do not advance (except those that ignore the pause) and new sounds are not heard.
  static bool pause();
  static void SetPause(bool paused);

  // No fields of its own; cloning copies the enabled flag. (ZOR_FIELDS() with an empty list does not compile.)
  bool HasFieldTable() const override { return true; }
  void CopyFieldsFrom(const Component& other, const CloneMap& map) override { CopyBaseFields(other, map); }
};

}  // namespace engine
