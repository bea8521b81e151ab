#pragma once
// engine::WavReader: decodes RIFF WAVE files: integer PCM of 8, 16, 24 or 32 bits and 32-bit float, plain or in the
// extensible format, into interleaved float samples in [-1, 1].
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct WavData {
  int channels = 0;
  int frequency = 0;
  /// Interleaved samples, frames * channels.
  std::vector<float> samples;
  int frames() const { return channels > 0 ? static_cast<int>(samples.size() / channels) : 0; }
};

class WavReader {
 public:
  /// Decodes a WAVE file; false with `error` set when it is not one or uses an unsupported encoding.
  static bool Decode(std::string_view bytes, WavData& out, std::string& error);
};

}  // namespace engine
