#pragma once
// Code-built stand-ins for the game's sounds: the 22 clips under "Audio/" that the audio service and the remote
// gunshot pool load. Each is a 48 kHz mono tone or noise burst with a base pitch of its own, so a mix tells them
// apart; the five loops hold whole cycles of their pitch and so repeat without a seam.
#include <string_view>
#include <vector>

namespace Zor::Content {

/// One stand-in clip: its name (the path is "Audio/" + name), base pitch in Hz, length in seconds, whether it is
/// made to loop, and how much noise it carries (0 a pure tone, 1 mostly noise).
struct AudioClipSpec {
  std::string_view name;
  float pitchHz;
  float seconds;
  bool loop;
  float noise;
};

/// The 22 clips, in the order the audio service loads them.
const std::vector<AudioClipSpec>& AudioClipSpecs();
/// Registers every clip of AudioClipSpecs under "Audio/" + its name.
void RegisterAudioContent();

}  // namespace Zor::Content
