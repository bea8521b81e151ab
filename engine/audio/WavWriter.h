#pragma once
// engine::WavWriter: writes RIFF WAVE files of 16-bit integer PCM from float samples in [-1, 1] (clipped). A writer
// streams: samples are appended as they come and the sizes in the header are set when it is closed (or destroyed),
// so a long run's mix never has to fit in memory. The file appears at its path, whole, only when closed.
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  /// The bytes of a whole WAVE file holding `samples` (interleaved).
  static std::string Encode(std::span<const float> samples, int channels, int frequency);

  /// Creates (or truncates) the file and writes a header; false (with `error` set) when it cannot be opened or the
  /// format is not positive.
  bool Open(const std::string& path, int channels, int frequency, std::string& error);
  /// Appends interleaved samples (whole frames expected); false after a write error.
  bool Append(std::span<const float> samples);
  /// Sets the header's sizes and closes the file; false when writing failed at any point.
  bool Close();
  bool isOpen() const { return file_ != nullptr; }
  /// Frames written so far.
  std::int64_t frames() const { return channels_ > 0 ? samples_ / channels_ : 0; }

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
  std::string tempPath_;
  int channels_ = 0;
  int frequency_ = 0;
  std::int64_t samples_ = 0;
  std::vector<std::int16_t> buffer_;
  bool failed_ = false;
};

}  // namespace engine
