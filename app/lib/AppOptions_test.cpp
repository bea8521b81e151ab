/*
 * Exercises ParseAppOptions on its own by passing literal argument vectors and reading back the
 * returned fields. Accepted input must leave error empty, while malformed input must set it; the
 * checks for --ca-file also look at the disk.
 */
#include "app/lib/AppOptions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace Zor::App {
namespace {

// "-skipDrop" stands between known flags and "Extra" after them, which shows that unknown
// arguments are gathered from any position and do not swallow the flag that follows.
TEST(AppOptionsTest, KnownFlagsAreParsedAndTheRestKeptInOrderWithCase) {
  auto o = ParseAppOptions({"zor", "--scene", "Match", "-skipDrop", "--fixed-dt", "0.02", "--seconds", "5",
                            "--data-dir", "/tmp/x", "--platform", "android", "--until-finished", "--capture-dir",
                            "build/run", "--audio-wav", "run.wav", "--export-glb", "scene.glb", "Extra"});
  EXPECT_EQ(o.error, "");
  EXPECT_TRUE(o.untilFinished);
  EXPECT_EQ(o.scene, "Match");
  // ASSERT rather than EXPECT, since the next line dereferences the optional.
  ASSERT_TRUE(o.fixedDt);
  EXPECT_FLOAT_EQ(*o.fixedDt, 0.02f);
  ASSERT_TRUE(o.seconds);
  EXPECT_DOUBLE_EQ(*o.seconds, 5.0);
  EXPECT_EQ(o.dataDir, "/tmp/x");
  EXPECT_EQ(o.platform, "android");
  EXPECT_EQ(o.captureDir, "build/run");
  EXPECT_EQ(o.audioWav, "run.wav");
  EXPECT_EQ(o.exportGlb, "scene.glb");
  EXPECT_EQ(o.gameArgs, (std::vector<std::string>{"-skipDrop", "Extra"}));
}

TEST(AppOptionsTest, DefaultsAndMalformedValues) {
  EXPECT_EQ(ParseAppOptions({"zor"}).scene, "Lobby");
  EXPECT_FALSE(ParseAppOptions({"zor"}).untilFinished);
  EXPECT_EQ(ParseAppOptions({"zor"}).captureDir, "");
  // Each row is a flag and its value. A nullptr leaves the flag as the last argument, which tests
  // the missing-value path; "" passes a real but empty argument, which tests the separate
  // emptiness check.
  const char* bad[][2] = {{"--seconds", "soon"}, {"--frames", "-3"},      {"--fixed-dt", "0"},
                          {"--fixed-dt", "inf"}, {"--seconds", "nan"},    {"--frames", "2.5"},
                          {"--scene", nullptr},  {"--fixed-dt", nullptr}, {"--capture-dir", nullptr},
                          {"--audio-wav", ""},   {"--ca-file", "/no/such.pem"}, {"--ca-file", nullptr},
                          {"--export-glb", ""},  {"--export-glb", nullptr}};
  for (auto& b : bad) {
    std::vector<std::string> args{"zor", b[0]};
    if (b[1]) args.push_back(b[1]);
    SCOPED_TRACE(b[0]);
    EXPECT_FALSE(ParseAppOptions(args).error.empty());
  }
}

TEST(AppOptionsTest, CaFileMustBeAnExistingFile) {
  // The inner block below destroys the stream at once, so the file is written and closed before
  // the parser looks for it.
  const std::string path = ::testing::TempDir() + "/zor-ca-test.pem";
  { std::ofstream(path) << "-----BEGIN CERTIFICATE-----\n"; }
  auto o = ParseAppOptions({"zor", "--ca-file", path});
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.caFile, path);
  // The temporary folder exists but is not a regular file, so it gets the same message as a
  // missing path.
  EXPECT_EQ(ParseAppOptions({"zor", "--ca-file", ::testing::TempDir()}).error,
            "--ca-file: no such file: " + ::testing::TempDir());
  std::remove(path.c_str());
}

TEST(AppOptionsTest, HelpIsAskedByEitherSpellingAnywhere) {
  EXPECT_FALSE(ParseAppOptions({"zor", "--scene", "Match"}).help);
  EXPECT_TRUE(ParseAppOptions({"zor", "--help"}).help);
  EXPECT_TRUE(ParseAppOptions({"zor", "--scene", "Match", "-h"}).help);
  // The flag is consumed, not also passed on to the game.
  EXPECT_TRUE(ParseAppOptions({"zor", "-h"}).gameArgs.empty());
}

TEST(AppOptionsTest, TapsAreKeptInOrderAndPrintScreenIsAFlag) {
  // The unknown argument between the two taps must neither break their order nor end up among
  // them.
  auto o = ParseAppOptions({"zor", "--tap", "Team", "-skipDrop", "--tap", "Settings", "--print-screen"});
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.taps, (std::vector<std::string>{"Team", "Settings"}));
  EXPECT_TRUE(o.printScreen);
  EXPECT_EQ(o.gameArgs, (std::vector<std::string>{"-skipDrop"}));
  EXPECT_FALSE(ParseAppOptions({"zor"}).printScreen);
  EXPECT_TRUE(ParseAppOptions({"zor"}).taps.empty());
  // A missing name and an empty one fail by different routes, so both are tried.
  EXPECT_FALSE(ParseAppOptions({"zor", "--tap"}).error.empty());
  EXPECT_FALSE(ParseAppOptions({"zor", "--tap", ""}).error.empty());
}

}  // namespace
}  // namespace Zor::App
