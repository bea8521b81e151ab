/*
 * Tests decoding, loading, and reading and writing of clips. The WAV input is assembled in memory
 * by small helpers, from the byte writers up to a whole file, so each test chooses its own format,
 * channels, rate and samples. The loading test writes such files to a temporary content tree and
 * goes through the resource path.
 */
#include "engine/audio/AudioClip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "engine/core/Resources.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

// WAV numbers are little-endian, so the low byte goes first whatever the host's byte order.
void Put16(std::string& s, std::uint16_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A WAVE file with the given format code, bits and raw sample bytes; an extra chunk sits before the data.
std::string Wav(std::uint16_t format, int channels, int rate, int bits, const std::string& samples) {
  std::string fmt;
  Put16(fmt, format);
  Put16(fmt, static_cast<std::uint16_t>(channels));
  Put32(fmt, static_cast<std::uint32_t>(rate));
  // Bytes per second, then bytes per frame: 16-bit stereo at 22050 Hz gives 88200 and 4.
  Put32(fmt, static_cast<std::uint32_t>(rate * channels * bits / 8));
  Put16(fmt, static_cast<std::uint16_t>(channels * bits / 8));
  Put16(fmt, static_cast<std::uint16_t>(bits));
  std::string body = "WAVE";
  body += "fmt ";
  Put32(body, static_cast<std::uint32_t>(fmt.size()));
  body += fmt;
  // The decoder must skip a chunk it has no use for, including the pad byte that its stated size
  // of 3 leaves out.
  body += "LIST";
  Put32(body, 3);
  body += "abc";
  body.push_back('\0');  // pad byte of the odd-sized chunk
  body += "data";
  Put32(body, static_cast<std::uint32_t>(samples.size()));
  body += samples;
  std::string file = "RIFF";
  // The RIFF size counts what follows it, starting at "WAVE", and not the eight bytes of its own
  // header.
  Put32(file, static_cast<std::uint32_t>(body.size()));
  return file + body;
}

std::string Pcm16(std::initializer_list<std::int16_t> values) {
  std::string s;
  for (auto v : values) Put16(s, static_cast<std::uint16_t>(v));
  return s;
}

class AudioClipTest : public testing::EngineTest {};

TEST_F(AudioClipTest, DecodesSixteenBitPcmAndFloatWav) {
  // Six values over two channels make three frames. Samples are divided by 32768, so 16384 becomes
  // 0.5 and -32768 exactly -1, while 32767 stays just below 1.
  auto stereo = AudioClip::FromWav("pcm", Wav(1, 2, 22050, 16, Pcm16({0, 16384, -32768, 32767, 8192, -8192})));
  ASSERT_NE(stereo, nullptr);
  EXPECT_EQ(stereo->channels(), 2);
  EXPECT_EQ(stereo->frequency(), 22050);
  EXPECT_EQ(stereo->samples(), 3);
  EXPECT_NEAR(stereo->length(), 3.0f / 22050.0f, 1e-9f);
  const std::vector<float> expect{0.0f, 0.5f, -1.0f, 32767.0f / 32768.0f, 0.25f, -0.25f};
  EXPECT_EQ(stereo->data(), expect);

  std::string floats;
  for (float f : {0.125f, -0.75f}) {
    std::uint32_t u;
    // Copies the float's bit pattern; a cast would convert its value instead.
    std::memcpy(&u, &f, 4);
    Put32(floats, u);
  }
  // Format code 3 is IEEE float, whose samples come through unscaled.
  auto mono = AudioClip::FromWav("float", Wav(3, 1, 48000, 32, floats));
  ASSERT_NE(mono, nullptr);
  EXPECT_EQ(mono->data(), (std::vector<float>{0.125f, -0.75f}));
}

TEST_F(AudioClipTest, RejectsWhatIsNotAReadableWav) {
  // The last case passes its length because the text holds zero bytes, which would otherwise end
  // it early.
  const std::string cases[] = {
      "",
      "RIFF0000WAVX",
      Wav(2, 1, 8000, 4, "ab"),               // ADPCM
      Wav(1, 0, 8000, 16, Pcm16({1})),        // no channels
      std::string("RIFF\x04\0\0\0WAVE", 12),  // no chunks
  };
  for (const auto& bytes : cases) EXPECT_EQ(AudioClip::FromWav("bad", bytes), nullptr);
  // One warning for each of the five cases, so none fails silently or logs twice.
  EXPECT_EQ(log().Count(LogType::Warning), 5);
}

TEST_F(AudioClipTest, LoadsWavFilesUnderTheContentRoot) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(dataPath()) / "content";
  fs::create_directories(root / "Audio");
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // loaded.
  std::ofstream(root / "Audio" / "click.wav", std::ios::binary) << Wav(1, 1, 8000, 16, Pcm16({100, 200, 300, 400}));
  std::ofstream(root / "Audio" / "broken.wav", std::ios::binary) << "nonsense";
  Resources::SetContentRoot(root.string());

  auto clip = AudioClip::Load("Audio/click");
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->name(), "click");
  EXPECT_EQ(clip->samples(), 4);
  // Compares pointers: the second load must return the same object, not an equal copy.
  EXPECT_EQ(AudioClip::Load("Audio/click"), clip) << "decoded once, then shared";
  EXPECT_EQ(Resources::Load<AudioClip>("Audio/click"), clip);
  EXPECT_EQ(AudioClip::Load("Audio/broken"), nullptr);
  EXPECT_EQ(AudioClip::Load("Audio/missing"), nullptr);
  EXPECT_TRUE(log().Contains("no clip at 'Audio/missing'", LogType::Warning));
  Resources::SetContentRoot("");
}

TEST_F(AudioClipTest, CreatedClipsReadAndWriteWrappingRoundTheEnd) {
  auto clip = AudioClip::Create("buffer", 4, 2, 100);
  ASSERT_NE(clip, nullptr);
  EXPECT_FLOAT_EQ(clip->length(), 0.04f);
  EXPECT_TRUE(clip->SetData({1, 2, 3, 4, 5, 6}, 2));  // frames 2, 3, then wraps to frame 0
  std::vector<float> all(8);
  EXPECT_TRUE(clip->GetData(all, 0));
  // Writing began at index 4 and ran to 7, then 5 and 6 landed in frame 0; frame 1 was never
  // written and stays silent.
  EXPECT_EQ(all, (std::vector<float>{5, 6, 0, 0, 1, 2, 3, 4}));
  std::vector<float> tail(4);
  // Frame 3 is the last one, so two values come from it and two from frame 0.
  EXPECT_TRUE(clip->GetData(tail, 3));
  EXPECT_EQ(tail, (std::vector<float>{3, 4, 5, 6}));
  // Offset 4 equals the frame count and is refused; only the data wraps, not the starting offset.
  EXPECT_FALSE(clip->GetData(tail, 4));
  EXPECT_FALSE(clip->SetData({1}, -1));
  EXPECT_EQ(AudioClip::Create("bad", 0, 1, 100), nullptr);
  EXPECT_EQ(AudioClip::Create("bad", 10, 1, 0), nullptr);
}

}  // namespace
}  // namespace engine
