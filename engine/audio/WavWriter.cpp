#include "engine/audio/WavWriter.h"

#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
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
  float c = std::min(std::max(s, -1.0f), 1.0f);                    // clipped
  c = c == c ? c : 0.0f;                                           // NaN is silence
  return static_cast<std::int16_t>(std::nearbyint(c * 32767.0f));  // to nearest, as the vector path rounds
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
  std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);  // a step's mix is a few kilobytes: write them in large blocks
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
  // 16-bit samples converted in one pass into a buffer kept between calls.
  static_assert(std::endian::native == std::endian::little, "WAVE samples are little-endian");
  buffer_.resize(samples.size());
  std::int16_t* out = buffer_.data();
  std::size_t i = 0;
#if defined(__SSE2__)
  // Eight samples at a time: clipped (NaN as silence), scaled, rounded to nearest and packed to 16 bits.
  const __m128 lo = _mm_set1_ps(-1.0f), hi = _mm_set1_ps(1.0f), scale = _mm_set1_ps(32767.0f);
  for (; i + 8 <= samples.size(); i += 8) {
    __m128 a = _mm_loadu_ps(samples.data() + i);
    __m128 b = _mm_loadu_ps(samples.data() + i + 4);
    a = _mm_and_ps(_mm_min_ps(_mm_max_ps(a, lo), hi), _mm_cmpord_ps(a, a));
    b = _mm_and_ps(_mm_min_ps(_mm_max_ps(b, lo), hi), _mm_cmpord_ps(b, b));
    const __m128i packed =
        _mm_packs_epi32(_mm_cvtps_epi32(_mm_mul_ps(a, scale)), _mm_cvtps_epi32(_mm_mul_ps(b, scale)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), packed);
  }
#endif
  for (; i < samples.size(); ++i) out[i] = ToPcm(samples[i]);
  if (std::fwrite(buffer_.data(), sizeof(std::int16_t), buffer_.size(), file_) != buffer_.size()) {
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
