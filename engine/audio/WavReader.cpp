/*
 * Turns WAVE bytes into floats in two stages. A walk over the chunks only notes the format fields
 * and where the sample bytes lie, so the two chunks may come in either order. The checks after it
 * settle whether the encoding can be read, and the last loop converts sample by sample. `out` is
 * first written when every check has passed, so a failed call leaves it as it was.
 */
#include "engine/audio/WavReader.h"

#include <cstdint>
#include <cstring>

namespace engine {
namespace {

// Assembles the value byte by byte, so neither the alignment of `p` nor the host's byte order
// matters: 44 AC 00 00 gives 0xAC44, or 44100.
std::uint32_t U32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t U16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

constexpr std::uint16_t kPcm = 1;
constexpr std::uint16_t kFloat = 3;
constexpr std::uint16_t kExtensible = 0xFFFE;

}  // namespace

bool WavReader::Decode(std::string_view bytes, WavData& out, std::string& error) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
    error = "not a RIFF WAVE file";
    return false;
  }
  bool haveFormat = false;
  std::uint16_t format = 0, channels = 0, bits = 0, blockAlign = 0;
  std::uint32_t rate = 0;
  const unsigned char* pcm = nullptr;
  std::size_t pcmSize = 0;
  std::size_t pos = 12;
  // A chunk needs its 8 header bytes; this condition also keeps `size - bodyStart` from wrapping
  // below zero.
  while (pos + 8 <= size) {
    const unsigned char* chunk = data + pos;
    const std::uint32_t chunkSize = U32(chunk + 4);
    const std::size_t bodyStart = pos + 8;
    const std::size_t available = size - bodyStart;
    const std::size_t body = chunkSize > available ? available : chunkSize;  // a truncated last chunk is read as is
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (body < 16) {
        error = "format chunk too short";
        return false;
      }
      const unsigned char* f = data + bodyStart;
      format = U16(f);
      channels = U16(f + 2);
      rate = U32(f + 4);
      blockAlign = U16(f + 12);
      bits = U16(f + 14);
      if (format == kExtensible) {
        // The sub-format code takes bytes 24 and 25 of the body, hence at least 26.
        if (body < 26) {
          error = "extensible format chunk too short";
          return false;
        }
        format = U16(f + 24);  // the sub-format GUID starts with the plain format code
      }
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      pcm = data + bodyStart;
      pcmSize = body;
    }
    // Chunks start on even offsets and the pad byte is not counted in their size: a size of 5
    // advances by 6. The declared size is used, not the shortened one, so a truncated chunk ends
    // the walk.
    pos = bodyStart + chunkSize + (chunkSize & 1u);
    if (pos < bodyStart) break;  // overflow guard
  }
  if (!haveFormat) {
    error = "no format chunk";
    return false;
  }
  if (!pcm) {
    error = "no data chunk";
    return false;
  }
  if (channels == 0 || rate == 0) {
    error = "invalid channel count or sample rate";
    return false;
  }
  const int bytesPerSample = bits / 8;
  const bool supported =
      (format == kPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) || (format == kFloat && bits == 32);
  if (!supported || bits % 8 != 0) {
    error = "unsupported encoding (format " + std::to_string(format) + ", " + std::to_string(bits) + " bits)";
    return false;
  }
  // 16-bit stereo must declare 2 * 2 = 4. This rejects padded layouts such as 24-bit samples in 4
  // bytes, which the tightly packed indexing below could not read.
  if (blockAlign != bytesPerSample * channels) {
    error = "inconsistent block alignment";
    return false;
  }
  // Both divisions round down, dropping a partial frame at the end: 10 bytes of 16-bit stereo are
  // 5 samples, 2 frames, so 4 samples are kept.
  const std::size_t count = pcmSize / static_cast<std::size_t>(bytesPerSample);
  const std::size_t frames = count / channels;
  out.channels = channels;
  out.frequency = static_cast<int>(rate);
  out.samples.resize(frames * channels);
  for (std::size_t i = 0; i < out.samples.size(); ++i) {
    const unsigned char* s = pcm + i * bytesPerSample;
    float v = 0.0f;
    if (format == kFloat) {
      const std::uint32_t u = U32(s);
      std::memcpy(&v, &u, sizeof v);
    } else if (bits == 8) {
      // 8-bit samples are unsigned with silence at 128: 0 becomes -1 and 255 becomes about 0.992.
      v = (static_cast<int>(s[0]) - 128) / 128.0f;
    } else if (bits == 16) {
      v = static_cast<std::int16_t>(U16(s)) / 32768.0f;
    } else if (bits == 24) {
      std::int32_t x = s[0] | (s[1] << 8) | (s[2] << 16);
      // Extends the sign from bit 23: 0xFFFFFF becomes -1, and 0x800000 becomes -8388608, which
      // scales to -1.0.
      if (x & 0x800000) x -= 0x1000000;
      v = static_cast<float>(x) / 8388608.0f;
    } else {
      v = static_cast<float>(static_cast<std::int32_t>(U32(s)) / 2147483648.0);
    }
    out.samples[i] = v;
  }
  return true;
}

}  // namespace engine
