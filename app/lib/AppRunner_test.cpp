/*
 * Runs the application inside the test process, through RunCommandLine where streams and exit
 * codes matter and through RunApp where the summary or written files do. Some tests use two bare
 * scenes from RegisterTestContent, which records what happened in globals; others register the
 * game's content and play it. Fixed steps make frame counts predictable whatever the machine's
 * speed. Tests that run the app keep their data in a temporary folder, which they remove at the
 * end.
 */
#include "app/lib/AppRunner.h"

#include <gtest/gtest.h>

#include "engine/testing/TempDir.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "content/Content.h"
#include "engine/audio/WavReader.h"
#include "engine/core/Engine.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/net/TrustStore.h"
#include "engine/os/Platform.h"
#include "engine/testing/LogCapture.h"

namespace Zor::App {
namespace {

// Grows for the whole process, so tests compare it with a snapshot taken before their run instead
// of with zero.
int g_builds = 0;
// Filled in while the scene is being built, which proves that the CA file was set before the boot
// and not merely by the end of the run.
std::string g_caFileSeen;

// RunApp takes a plain function pointer, which cannot carry captured state; hence the globals.
// "Lobby" has no builder, but being registered it shows up in the list of scenes in the error
// text.
void RegisterTestContent() {
  engine::SceneManager::RegisterScene("Match", [] {
    ++g_builds;
    g_caFileSeen = engine::TrustStore::caFile();
    engine::GameObject::Create("Main Camera")->SetTag("MainCamera");
  });
  engine::SceneManager::RegisterScene("Lobby", nullptr);
}

// One row of the command-line table. The out and err texts are fragments to be found, except that
// "" demands a completely silent stream.
struct CommandCase {
  const char* name;
  std::vector<std::string> args;  // after the program name and --data-dir
  int exitCode;
  const char* out;  // expected in what goes to standard output ("" for nothing)
  const char* err;  // expected in what goes to standard error ("" for nothing)
  bool usageOnErr;  // the usage follows the error
  bool runs;        // the first scene was built
};

TEST(AppRunnerTest, TheCommandLineAnswersHelpAndRefusesMalformedArgumentsAndUnknownScenes) {
  engine::Log::SetConsoleEnabled(false);
  auto dir = engine::testing::MakeTempDir("zor-app-runner-command-line");
  // The rows cover the three outcomes: usage on request, refusal with code 2, and a real run. The
  // last row expects 3 x 0.02 = 0.06 simulated seconds and ends its fragment before the real
  // seconds, which vary.
  const std::vector<CommandCase> cases = {
      {"help", {"--help"}, 0, "usage: zor", "", false, false},
      {"short help after a scene", {"--scene", "Match", "-h"}, 0, "-h, --help", "", false, false},
      {"unknown scene",
       {"--scene", "Nope", "--frames", "1"},
       2,
       "",
       "zor: no scene named \"Nope\"; registered scenes: Lobby, Match\n",
       false,
       false},
      {"fixed step not a number", {"--fixed-dt", "abc"}, 2, "", "--fixed-dt needs a positive number", true, false},
      {"infinite fixed step", {"--fixed-dt", "inf"}, 2, "", "--fixed-dt needs a positive number", true, false},
      {"negative frames", {"--frames", "-1"}, 2, "", "--frames needs a whole number", true, false},
      {"missing value", {"--scene", "Match", "--frames"}, 2, "", "--frames needs a value", true, false},
      {"audio mix without a file", {"--audio-wav"}, 2, "", "--audio-wav needs a value", true, false},
      {"audio mix into a missing folder",
       {"--scene", "Match", "--frames", "1", "--audio-wav", "/nonexistent-zor-folder/mix.wav"},
       2,
       "",
       "zor: cannot write the audio mix: cannot create a file beside /nonexistent-zor-folder/mix.wav",
       false,
       false},
      {"a run, unknown arguments kept for the game",
       {"--scene", "Match", "-skipDrop", "--frames", "3", "--fixed-dt", "0.02"},
       0,
       "zor: scene \"Match\", 3 frames, 0.06 simulated seconds",
       "",
       false,
       true},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The data folder goes in front so that a row can end with a flag lacking its value, as
    // "missing value" does; anything added after it would be taken as that value.
    std::vector<std::string> args{"zor", "--data-dir", dir.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::ostringstream out;
    std::ostringstream err;
    const int builds = g_builds;
    EXPECT_EQ(RunCommandLine(args, &RegisterTestContent, out, err), c.exitCode);
    // Refused runs must not have built the scene at all, which an exit code alone would not show.
    EXPECT_EQ(g_builds - builds, c.runs ? 1 : 0);
    if (*c.out) {
      EXPECT_NE(out.str().find(c.out), std::string::npos) << out.str();
    } else {
      EXPECT_EQ(out.str(), "");
    }
    if (*c.err) {
      EXPECT_NE(err.str().find(c.err), std::string::npos) << err.str();
    } else {
      EXPECT_EQ(err.str(), "");
    }
    // Checked in both directions: malformed arguments bring the usage along, while an unknown
    // scene or an unwritable audio file must not.
    EXPECT_EQ(err.str().find("usage: zor") != std::string::npos, c.usageOnErr);
  }
  std::filesystem::remove_all(dir);
}

TEST(AppRunnerTest, RealTimeFramesArePacedToTheTargetFrameRate) {
  // 1000000 / 60 is 16666.67 and rounds up; for 30 and 45 the remainder is below one half, so they
  // round down.
  EXPECT_EQ(FramePeriod(60), std::chrono::microseconds(16667));
  EXPECT_EQ(FramePeriod(30), std::chrono::microseconds(33333));
  EXPECT_EQ(FramePeriod(45), std::chrono::microseconds(22222));
  EXPECT_EQ(FramePeriod(-1), FramePeriod(60));  // unset
  EXPECT_EQ(FramePeriod(0), FramePeriod(60));
}

TEST(AppRunnerTest, FixedStepRunLoadsTheSceneRunsTheFramesAndSavesPreferences) {
  engine::Log::SetConsoleEnabled(false);
  auto dir = engine::testing::MakeTempDir("zor-app-runner-test");
  AppOptions o;
  o.scene = "Match";
  o.fixedDt = 0.02f;
  o.seconds = 1.0;
  o.dataDir = dir.string();
  // Set directly on the options, this bypasses the parser's check that the file exists; the test
  // only follows the path to the trust store.
  o.caFile = "/etc/test-ca.pem";
  const int builds = g_builds;
  auto s = RunApp(o, &RegisterTestContent);
  EXPECT_EQ(g_caFileSeen, "/etc/test-ca.pem");  // the clients of this run trust the given CA file
  EXPECT_EQ(s.scene, "Match");
  // 1.0 / 0.02 = 50. A 51st frame would mean that the loop's tolerance for rounding no longer
  // works.
  EXPECT_EQ(s.frames, 50);
  EXPECT_NEAR(s.simulatedSeconds, 1.0, 1e-4);
  EXPECT_EQ(g_builds - builds, 1);
  // The file sits directly in the data folder, so this checks both the path setting and the save
  // at shutdown.
  EXPECT_TRUE(std::filesystem::exists(dir / "player_prefs.json"));
  std::filesystem::remove_all(dir);
}

TEST(AppRunnerTest, TheLinuxPlayersReviewPictureGoesToTheCaptureFolderElseTheDataFolder) {
  engine::Log::SetConsoleEnabled(false);
  auto dir = engine::testing::MakeTempDir("zor-app-runner-review");
  AppOptions o;
  o.scene = "Match";
  o.fixedDt = 0.05f;
  // 7.5 seconds at 0.05 are 150 frames, within which the picture has to be written.
  o.seconds = 7.5;
  o.dataDir = (dir / "data").string();
  RunApp(o, &RegisterTestContent);
  EXPECT_TRUE(std::filesystem::exists(dir / "data" / "zor-match-runtime.png"));
  // The same options are reused with a capture folder added, which must now take precedence over
  // the data folder.
  o.captureDir = (dir / "run").string();
  RunApp(o, &RegisterTestContent);
  EXPECT_TRUE(std::filesystem::exists(dir / "run" / "zor-match-runtime.png"));
  // Not on a phone.
  o.captureDir = (dir / "phone").string();
  o.platform = "android";
  RunApp(o, &RegisterTestContent);
  // Only the new folder is checked, since the data folder still holds the picture from the first
  // run.
  EXPECT_FALSE(std::filesystem::exists(dir / "phone" / "zor-match-runtime.png"));
  std::filesystem::remove_all(dir);
}

TEST(AppRunnerTest, AudioWavSavesTheWholeRunsMix) {
  engine::Log::SetConsoleEnabled(false);
  auto dir = engine::testing::MakeTempDir("zor-app-runner-audio-wav");
  std::filesystem::create_directories(dir);
  AppOptions o;
  o.scene = "Match";
  o.fixedDt = 0.02f;
  o.seconds = 1.0;
  o.dataDir = dir.string();
  o.audioWav = (dir / "mix.wav").string();
  RunApp(o, &RegisterTestContent);
  std::ifstream in(o.audioWav, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  engine::WavData wav;
  std::string error;
  // ASSERT, because the checks below mean nothing if decoding failed.
  ASSERT_TRUE(engine::WavReader::Decode(bytes, wav, error)) << error;
  EXPECT_EQ(wav.channels, 2);
  EXPECT_EQ(wav.frequency, 48000);
  // Each 0.02 s step contributes 960 frames at 48 kHz, and 50 steps make 48000; the margin of one
  // allows for rounding.
  EXPECT_NEAR(wav.frames(), 48000, 1);  // one simulated second, silent in this scene
  std::filesystem::remove_all(dir);
}

TEST(AppRunnerTest, ExportGlbWritesTheSceneAfterTheLastFrame) {
  engine::Log::SetConsoleEnabled(false);
  auto dir = engine::testing::MakeTempDir("zor-app-runner-export-glb");
  std::filesystem::create_directories(dir);
  AppOptions o;
  o.scene = "Match";
  o.fixedDt = 0.05f;
  // Ten frames at 0.05 are enough, as the export happens once, after the loop.
  o.seconds = 0.5;
  o.dataDir = dir.string();
  o.exportGlb = (dir / "scene.glb").string();
  const RunSummary summary = RunApp(o, &RegisterTestContent);
  EXPECT_TRUE(summary.exportedGlb);
  std::ifstream in(o.exportGlb, std::ios::binary);
  std::string magic(4, '\0');
  in.read(magic.data(), 4);
  // A binary glTF file starts with these four ASCII bytes.
  EXPECT_EQ(magic, "glTF");
  std::filesystem::remove_all(dir);
}

TEST(AppRunnerTest, UntilFinishedStopsAtTheEndOfTheOfflineMatchAndWritesItsAccount) {
  engine::Log::SetConsoleEnabled(false);
  auto dir = engine::testing::MakeTempDir("zor-app-runner-until-finished");
  AppOptions o;
  o.scene = "Match";
  o.fixedDt = 1.0f / 60.0f;
  o.untilFinished = true;
  // 72000 frames, or 20 simulated minutes at 60 a second, so a match that never ended would still
  // stop the test.
  o.frames = 60 * 60 * 20;  // a bound only: the zone ends every match long before
  o.dataDir = dir.string();
  auto s = RunApp(o, &Content::RegisterAll);
  EXPECT_TRUE(s.matchFinished);
  // Staying below the bound shows that the end of the match, not the frame limit, stopped the
  // loop.
  EXPECT_LT(s.frames, *o.frames);
  // Every clock advanced by the fixed step: the simulated time is the frame count times the step.
  EXPECT_NEAR(s.simulatedSeconds, static_cast<double>(s.frames) / 60.0, 1e-3);
  // The account is searched for fragments only, since the winner and the speed differ between
  // runs.
  EXPECT_NE(s.matchAccount.find("participants (10)"), std::string::npos) << s.matchAccount;
  EXPECT_NE(s.matchAccount.find("winner: "), std::string::npos) << s.matchAccount;
  EXPECT_NE(s.matchAccount.find("frames per real second"), std::string::npos) << s.matchAccount;
  std::filesystem::remove_all(dir);
}

// The 4.5 seconds leave room for the three taps at 1, 2 and 3 s. "Continue" comes first to get
// past the title stage, and "Nowhere" deliberately names nothing on screen.
TEST(AppRunnerTest, TapsGoThroughTheInputPathAndPrintScreenListsWhatShows) {
  engine::Log::SetConsoleEnabled(false);
  auto dir = engine::testing::MakeTempDir("zor-app-runner-taps");
  // No game API listens on port 1: the lobby stays a guest. The title stage goes first.
  std::vector<std::string> args{"zor",        "--data-dir", dir.string(), "--scene",  "Lobby",          "--fixed-dt",
                                "0.02",       "--seconds",  "4.5",        "--tap",    "Continue",       "--tap",
                                "Settings",   "--tap",      "Nowhere",    "--print-screen", "--qam-api-origin",
                                "http://127.0.0.1:1",     "--capture-dir", dir.string()};
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(RunCommandLine(args, &Content::RegisterAll, out, err), 0) << err.str();
  const std::string printed = out.str();
  // The second tap (at 2 s) opened the settings window; the third found nothing to tap and changed nothing.
  EXPECT_NE(printed.find("\nSETTINGS\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("\nMUSIC: ON\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("\nGUEST • OFFLINE MATCH\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("\nSTART\n"), std::string::npos) << printed;
  // The first and last match being the same means the line occurs at most once; an open section
  // window would add another.
  EXPECT_EQ(printed.find("\nTEAM\n"), printed.rfind("\nTEAM\n")) << "the section window stays closed";
  EXPECT_NE(printed.find("zor: scene \"Lobby\""), std::string::npos) << printed;
  // A run that ends in the lobby leaves its picture.
  EXPECT_NE(printed.find("HUD dump, lobby at the end"), std::string::npos) << printed;
  // The size check rules out an empty or stub file without depending on the picture's contents.
  EXPECT_GT(std::filesystem::file_size(dir / "lobby.png"), 1000u);
  std::filesystem::remove_all(dir);
}

TEST(AppRunnerTest, TapScriptPlaysOneTapASecondAndWarnsForNamesNotShown) {
  engine::Log::SetConsoleEnabled(false);
  auto dir = engine::testing::MakeTempDir("zor-app-runner-tap-script");
  // Created before the run so that it catches the messages logged during it.
  engine::testing::LogCapture logs;
  AppOptions o;
  o.scene = "Lobby";
  o.fixedDt = 0.05f;
  // Ends 0.2 s after the fourth tap is due, which leaves about four frames of 0.05 for the window
  // to close.
  o.seconds = 4.2;
  o.dataDir = dir.string();
  // "Ghost" is not on screen. "Close" still has to come at 4 s, so a skipped tap uses up its
  // second instead of moving the rest forward.
  o.taps = {"Continue", "Missions", "Ghost", "Close"};
  // RunApp is called directly, so these go straight into gameArgs, where the parser would have put
  // them as unknown arguments.
  o.gameArgs = {"--qam-api-origin", "http://127.0.0.1:1"};
  o.printScreen = true;
  auto s = RunApp(o, &Content::RegisterAll);
  EXPECT_TRUE(logs.Contains("ZOR App: tapping Missions")) << logs.Dump();
  EXPECT_TRUE(logs.Contains("ZOR App: --tap Ghost: no such object is shown; the tap is skipped.",
                            engine::LogType::Warning));
  EXPECT_TRUE(logs.Contains("ZOR App: tapping Close")) << "the fourth tap, at 4 s";
  // The text missing from the final screen shows that the last tap took effect, beyond having been
  // logged.
  EXPECT_EQ(s.screenTexts.find("PLAY MATCHES"), std::string::npos) << "closed again: " << s.screenTexts;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace Zor::App
