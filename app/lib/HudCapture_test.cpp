/*
 * Runs headless matches through RunApp at a fixed step of 1/60 s and compares the PNG files and
 * the returned hudAccount with what each moment should show. The first test stops soon after the
 * landing and the second plays to the end, where random fights decide which captures are due. The
 * last test needs no match and checks the formatting alone. Each run writes into its own temporary
 * directory.
 */
#include "app/lib/HudCapture.h"

#include <gtest/gtest.h>

#include "engine/testing/TempDir.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/lib/AppRunner.h"
#include "content/Content.h"
#include "engine/core/Engine.h"
#include "engine/render/PngCodec.h"

namespace Zor::App {
namespace {

// Reads the whole file in binary mode, as text mode could alter the bytes on some platforms. A
// file that cannot be opened gives an empty string to decode.
bool DecodesAs(const std::filesystem::path& file, int width, int height) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  engine::DecodedImage image;
  std::string error;
  return engine::PngCodec::Decode(bytes, image, error) && image.width == width && image.height == height;
}

TEST(HudCaptureTest, AMatchRunWritesTheHudAboardAndAfterTheLandingWithItsDumps) {
  engine::Log::SetConsoleEnabled(false);
  const auto dir = engine::testing::MakeTempDir("zor-hud-capture");
  AppOptions o;
  o.scene = "Match";
  o.fixedDt = 1.0f / 60.0f;
  o.seconds = 70.0;  // the landing comes at about 45 s
  o.dataDir = (dir / "data").string();
  o.captureDir = (dir / "run").string();
  const RunSummary s = RunApp(o, &Content::RegisterAll);
  EXPECT_TRUE(DecodesAs(dir / "run" / "hud-aboard.png", 1920, 1080));
  EXPECT_TRUE(DecodesAs(dir / "run" / "hud-landed.png", 1920, 1080));
  const std::string& dump = s.hudAccount;
  // The frame number is part of the searched text, so a picture taken even one frame later fails
  // the test.
  const auto aboard = dump.find("HUD dump, aboard the plane (frame 1,");
  const auto landed = dump.find("HUD dump, landed");
  ASSERT_NE(aboard, std::string::npos) << dump;
  ASSERT_NE(landed, std::string::npos) << dump;
  EXPECT_LT(aboard, landed);
  EXPECT_NE(dump.find("  MobileCombatHUD (100): JUMP | GRENADE | TYPE | QAM // BATTLE ROYALE\n"), std::string::npos)
      << "aboard: no combat buttons\n"
      << dump;
  // The search starts at the landed block, so the aboard block before it cannot satisfy it. The
  // closing newline makes the line match to its end: one more text on this canvas would fail.
  EXPECT_NE(dump.find("  MobileCombatHUD (100): FIRE | AIM | JUMP | RELOAD | HEAL | USE | CROUCH | PRONE | SWAP | MODE "
                      "| SPRINT | GRENADE | TYPE | SIDE | L | R | QAM // BATTLE ROYALE\n",
                      landed),
            std::string::npos)
      << "landed: all sixteen\n"
      << dump;
  EXPECT_NE(dump.find("  QAM_BackpackCanvas (112): BAG\n", landed), std::string::npos) << dump;

  // Without the option nothing is captured.
  o.captureDir.clear();
  // Half a second is enough, because with the option set the aboard picture already comes in frame
  // 1.
  o.seconds = 0.5;
  EXPECT_TRUE(RunApp(o, &Content::RegisterAll).hudAccount.empty());
  std::filesystem::remove_all(dir);
}

TEST(HudCaptureTest, AWholeMatchAddsTheEliminationAndTheResults) {
  engine::Log::SetConsoleEnabled(false);
  const auto dir = engine::testing::MakeTempDir("zor-hud-capture-finished");
  AppOptions o;
  o.scene = "Match";
  o.fixedDt = 1.0f / 60.0f;
  o.untilFinished = true;
  // An upper limit of 108000 steps at 1/60 s, in case the match does not finish; the assertion on
  // matchFinished below then fails.
  o.seconds = 1800.0;
  o.dataDir = (dir / "data").string();
  o.captureDir = (dir / "run").string();
  const RunSummary s = RunApp(o, &Content::RegisterAll);
  ASSERT_TRUE(s.matchFinished) << s.matchAccount;
  EXPECT_TRUE(DecodesAs(dir / "run" / "hud-finished.png", 1920, 1080));
  const std::string& dump = s.hudAccount;
  const auto finished = dump.find("HUD dump, match finished");
  ASSERT_NE(finished, std::string::npos) << dump;
  EXPECT_NE(dump.find("  ResultsCanvas (500): ", finished), std::string::npos) << dump;
  EXPECT_NE(dump.find("PLACE #", finished), std::string::npos) << dump;
  // rfind with position 0 tests whether the text starts with these words.
  EXPECT_EQ(s.resultsAccount.rfind("Results screen: ", 0), 0u) << s.resultsAccount;
  EXPECT_NE(s.resultsAccount.find(" | RETURN TO LOBBY\n"), std::string::npos) << s.resultsAccount;

  // The local player eliminated before the end: the spectator view, between the landing and the end.
  // The bots fight at random, so any placement comes. The runner-up's elimination ends the match in that frame,
  // and the results come instead of the spectator view.
  const auto line = s.matchAccount.find("  Player eliminated by");
  const bool eliminated = line != std::string::npos;
  // Looks at the local player's own line up to its newline. The comma and the space before the
  // number matter: ", placement 12" does not end with ", placement 2".
  const bool runnerUp =
      eliminated && s.matchAccount.substr(line, s.matchAccount.find('\n', line) - line).ends_with(", placement 2");
  const auto spectator = dump.find("HUD dump, local player eliminated");
  if (!runnerUp) {
    // Holds both ways: an eliminated player must have the spectator block and picture, and a
    // player who won must have neither.
    EXPECT_EQ(spectator != std::string::npos, eliminated) << s.matchAccount << dump;
    EXPECT_EQ(std::filesystem::exists(dir / "run" / "hud-eliminated.png"), eliminated);
  }
  if (spectator != std::string::npos) {
    EXPECT_LT(spectator, finished);
    EXPECT_NE(dump.find("  QAM_SpectatorCanvas (480): ELIMINATED  #", spectator), std::string::npos) << dump;
  }
  std::filesystem::remove_all(dir);
}

// A canvas without texts still gets its line, with a placeholder in place of the joined texts.
TEST(HudCaptureTest, TheDumpListsEachCanvasWithItsTexts) {
  std::vector<engine::testing::UITestDriver::CanvasTexts> screen = {{"ResultsCanvas", 500, {"VICTORY", "#1"}},
                                                                    {"RuntimeStatusHUD", 90, {}}};
  EXPECT_EQ(HudCapture::FormatScreenTexts(screen),
            "  ResultsCanvas (500): VICTORY | #1\n  RuntimeStatusHUD (90): (no text)\n");
}

}  // namespace
}  // namespace Zor::App
