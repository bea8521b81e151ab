#pragma once
// engine::Microphone: recording devices. This machine has none by default; tests (and tools) install a test device
// that produces a sine tone, or one that stalls. Start records into a clip that the recording fills in real time (advanced in the
// frame's presentation step), wrapping round when looping. Kept per application.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AudioClip;

class Microphone {
 public:
  /// Device names, in the order installed.
  static std::vector<std::string> devices();
  /// Adds a device producing a sine tone of `toneHz` at amplitude `amplitude` (replacing one of the same name).
  static void InstallTestDevice(std::string name = "Test Microphone", float toneHz = 440.0f, float amplitude = 0.5f,
                                int minFrequency = 8000, int maxFrequency = 48000);
  /// Adds a device that starts recordings but never captures: its clip stays silent and its position stays 0, as a
  /// microphone that hangs does (replacing one of the same name).
  static void InstallStalledTestDevice(std::string name = "Stalled Microphone", int minFrequency = 8000,
                                       int maxFrequency = 48000);
  /// Removes every device (recordings on them end).
  static void RemoveAllDevices();

  /// Starts recording `lengthSec` seconds (1..3600) at `frequency` Hz (clamped to the device's range) into a new mono
  /// clip named "Microphone", from the device named (empty: the first device). Null (with an error) when there is no
  /// such device. A device already recording restarts.
  static std::shared_ptr<AudioClip> Start(std::string_view deviceName, bool loop, int lengthSec, int frequency);
  /// Stops recording on the device (empty: the first).
  static void End(std::string_view deviceName);
  static bool IsRecording(std::string_view deviceName);
  /// The next frame the recording writes in its clip (0 when not recording).
  static int GetPosition(std::string_view deviceName);
  /// The device's frequency range; false (both 0) for an unknown device.
  static bool GetDeviceCaps(std::string_view deviceName, int& minFrequency, int& maxFrequency);

  /// Records `dt` more seconds on every recording device (called by the engine).
  static void Advance(double dt);
};

}  // namespace engine
