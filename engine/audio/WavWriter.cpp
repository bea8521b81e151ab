#include "engine/audio/WavWriter.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <vector>

namespace engine {
namespace {

constexpr int kBitsPerSample = 16;
constexpr std::size_t kHeaderBytes = 44;

void Put16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

void Put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

/// A canonical 44-byte PCM header; sizes beyond 32 bits are capped (the data stays readable as a stream).
std::string Header(int channels, int frequency, std::uint64_t dataBytes) {
  const auto cap = [](std::uint64_t v) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, std::numeric_limits<std::uint32_t>::max()));
  };
  const int blockAlign = channels * kBitsPerSample / 8;
  std::string h;
  h.reserve(kHeaderBytes);
  h += "RIFF";
  Put32(h, cap(dataBytes + kHeaderBytes - 8));
  h += "WAVEfmt ";
  Put32(h, 16);
  Put16(h, 1);  // integer PCM
  Put16(h, static_cast<std::uint16_t>(channels));
  Put32(h, static_cast<std::uint32_t>(frequency));
  Put32(h, static_cast<std::uint32_t>(frequency * blockAlign));
  Put16(h, static_cast<std::uint16_t>(blockAlign));
  Put16(h, kBitsPerSample);
  h += "data";
  Put32(h, cap(dataBytes));
  return h;
}

std::int16_t ToPcm(float s) {
  if (!std::isfinite(s)) return 0;
  const float clipped = std::clamp(s, -1.0f, 1.0f);
  return static_cast<std::int16_t>(std::lround(clipped * 32767.0f));
}

void PutSamples(std::string& out, std::span<const float> samples) {
  for (float s : samples) Put16(out, static_cast<std::uint16_t>(ToPcm(s)));
}

}  // namespace

std::string WavWriter::Encode(std::span<const float> samples, int channels, int frequency) {
  std::string out = Header(std::max(channels, 1), std::max(frequency, 1), samples.size() * 2);
  out.reserve(kHeaderBytes + samples.size() * 2);
  PutSamples(out, samples);
  return out;
}

WavWriter::~WavWriter() { Close(); }

bool WavWriter::Open(const std::string& path, int channels, int frequency, std::string& error) {
  Close();
  if (channels <= 0 || frequency <= 0) {
    error = "channels and frequency must be positive";
    return false;
  }
  // The samples go to a new temporary file beside the target (created exclusively, never through a link), renamed
  // over the target when closed.
  const std::filesystem::path target(path);
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  std::string tmpl = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(tmpl.data());
  if (fd < 0 || !(file_ = ::fdopen(fd, "wb"))) {
    error = std::string("cannot create a file beside ") + path + ": " + std::strerror(errno);
    if (fd >= 0) {
      ::close(fd);
      ::unlink(tmpl.c_str());
    }
    return false;
  }
  path_ = path;
  tempPath_ = tmpl;
  channels_ = channels;
  frequency_ = frequency;
  samples_ = 0;
  failed_ = false;
  const std::string header = Header(channels, frequency, 0);
  if (std::fwrite(header.data(), 1, header.size(), file_) != header.size()) failed_ = true;
  return true;
}

bool WavWriter::Append(std::span<const float> samples) {
  if (!file_ || failed_) return false;
  std::string bytes;
  bytes.reserve(samples.size() * 2);
  PutSamples(bytes, samples);
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    failed_ = true;
    return false;
  }
  samples_ += static_cast<std::int64_t>(samples.size());
  return true;
}

bool WavWriter::Close() {
  if (!file_) return !failed_;
  const std::string header = Header(channels_, frequency_, static_cast<std::uint64_t>(samples_) * 2);
  if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(header.data(), 1, header.size(), file_) != header.size()) {
    failed_ = true;
  }
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  if (!failed_ && std::rename(tempPath_.c_str(), path_.c_str()) != 0) failed_ = true;
  if (failed_) ::unlink(tempPath_.c_str());
  return !failed_;
}

}  // namespace engine
