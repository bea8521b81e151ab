/*
 * Runs the guard on the engine test fixture and judges it mainly by the text it leaves in its log
 * file. The helpers read that file whole, count markers in it and check its UTF-8, and the fixture
 * pins the UTC clock so that stamps compare as plain text. A test prepares what the guard needs at
 * start, boots it, then drives it with log calls, scene loads followed by Step, or time passed
 * with RunFor. As the file grows until it is trimmed, several tests save its text first and look
 * only at what came after.
 */
#include "diagnostics/RuntimeDiagnosticGuard.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "engine/core/AppendFile.h"
#include "engine/os/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystemRenderer.h"
#include "engine/render/Shader.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/core/Resources.h"
#include "engine/testing/EngineTest.h"
#include "engine/ui/Canvas.h"

namespace Zor::Diagnostics {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The search resumes behind the whole match, so overlapping matches are not counted twice; the
// needle needs at least one character for the search to move on.
int CountOf(const std::string& text, const std::string& needle) {
  int n = 0;
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
  return n;
}

// Checks the shape only: a lead byte followed by as many continuation bytes as it announces. A
// text cut inside a euro sign (E2 82 AC) would start with 82 or AC, which gives length 0 and
// fails; one that ends too early fails on the size test.
bool ValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

class RuntimeDiagnosticGuardTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    utcClock().Set(1798071120.5);  // 2026-12-24T00:12:00.5Z
  }
  std::string Path() const { return (std::filesystem::path(dataPath()) / RuntimeDiagnosticGuard::kFileName).string(); }
  std::string File() const { return ReadAll(Path()); }
  static constexpr const char* kStamp = "2026-12-24T00:12:00.5000000Z";
};

TEST_F(RuntimeDiagnosticGuardTest, BootWritesTheDeviceLineAndOnlyWarningsAndWorseReachTheFile) {
  RuntimeDiagnosticGuard::Boot();
  // The second call must find the first guard and do nothing, which the single [BOOT] line below
  // confirms.
  RuntimeDiagnosticGuard::Boot();
  ASSERT_TRUE(RuntimeDiagnosticGuard::Instance());
  EXPECT_EQ(RuntimeDiagnosticGuard::Instance()->gameObject()->name(), RuntimeDiagnosticGuard::kObjectName);
  EXPECT_EQ(RuntimeDiagnosticGuard::LogPath(), Path());
  const std::string boot = File();
  EXPECT_EQ(CountOf(boot, "[BOOT]"), 1);
  // The device values differ from machine to machine, so only the order of the fields and the form
  // of their values are checked.
  EXPECT_TRUE(std::regex_search(
      boot, std::regex(std::string("^") + kStamp +
                       R"( \[BOOT\] app=\S+ engine=.+ platform=LinuxPlayer deviceModel=.+ os=.+ ramMB=\d+ gpu=.+ )"
                       R"(gpuMemMB=\d+ gfxApi=\w+ screen=\d+x\d+ path=.+\n$)")))
      << boot;

  engine::Log::Info("plain information");
  EXPECT_EQ(File(), boot);
  engine::Log::Write(engine::LogType::Warning, "ammo table missing", "at Load\nat Boot");
  engine::Log::Error("relay refused");
  engine::Log::Write(engine::LogType::Exception, "bad cast", "at Parse");
  // An entry is the line, then the stack trace, then a newline. The error has no trace, which
  // leaves the empty line after "relay refused".
  EXPECT_EQ(File(), boot + kStamp + " [WARNING] ammo table missing\nat Load\nat Boot\n" + kStamp +
                        " [ERROR] relay refused\n\n" + kStamp + " [EXCEPTION] bad cast\nat Parse\n");

  struct stat info {};
  ASSERT_EQ(::stat(Path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  engine::Destroy(RuntimeDiagnosticGuard::Instance()->gameObject());
  // The destroyed guard is gone only once a frame has run. The text is saved after that, so the
  // last comparison sees nothing but the late warning, which must not arrive.
  Step();
  EXPECT_TRUE(RuntimeDiagnosticGuard::LogPath().empty());
  const std::string closed = File();
  engine::Log::Warning("after the guard");
  EXPECT_EQ(File(), closed);
}

TEST_F(RuntimeDiagnosticGuardTest, MatchAndLobbyScenesAreProbedAtLoadAndEveryTwoSecondsOfRealTime) {
  engine::SceneManager::RegisterScene("Match", [] {
    auto* camera = engine::GameObject::Create("Camera");
    camera->AddComponent<engine::Camera>();
    camera->SetTag("MainCamera");
    engine::GameObject::Create("Hud")->AddComponent<engine::Canvas>();
    auto good = std::make_shared<engine::Material>(engine::Shader::Find(engine::Shader::kStandardLit));
    auto broken = std::make_shared<engine::Material>(engine::Shader::errorShader());
    auto unsupportedShader = std::make_shared<engine::Shader>("Test/Unsupported", std::vector<engine::ShaderProperty>{});
    unsupportedShader->SetSupported(false);
    auto unsupported = std::make_shared<engine::Material>(unsupportedShader);
    // One safe slot and three unsafe ones: error shader, no material, unsupported shader. The
    // empty slot of Flag and the broken one of Smoke add nothing because sprites and particles are
    // skipped, hence renderers=3 with unsafeMaterials=3 below.
    engine::GameObject::Create("Wall")->AddComponent<engine::MeshRenderer>()->SetSharedMaterials(
        {good, broken, nullptr, unsupported});
    engine::GameObject::Create("Flag")->AddComponent<engine::SpriteRenderer>()->SetSharedMaterials({nullptr});
    engine::GameObject::Create("Smoke")->AddComponent<engine::ParticleSystemRenderer>()->SetSharedMaterials({broken});
  });
  engine::SceneManager::RegisterScene("Lobby", nullptr);
  engine::SceneManager::RegisterScene("Range", nullptr);
  RuntimeDiagnosticGuard::Boot();

  engine::SceneManager::LoadScene("Match");
  Step();
  const std::string loaded = File();
  EXPECT_NE(loaded.find("[SCENE] Loaded=Match mode=Single\n"), std::string::npos);
  EXPECT_NE(loaded.find("[MATCH_VISUAL] camera=True canvases=1 renderers=3 unsafeMaterials=3\n"), std::string::npos)
      << loaded;
  // The later counts are relative to this one, so it doesn't matter how many probes the load
  // itself caused. At 1.9 s none is due, at 2.1 s one has run, and at 6.1 s those of about 2, 4
  // and 6 s have.
  const int first = CountOf(loaded, "[MATCH_VISUAL]");
  RunFor(1.9);
  EXPECT_EQ(CountOf(File(), "[MATCH_VISUAL]"), first);
  RunFor(0.2);
  EXPECT_EQ(CountOf(File(), "[MATCH_VISUAL]"), first + 1);
  RunFor(4.0);
  EXPECT_EQ(CountOf(File(), "[MATCH_VISUAL]"), first + 3);
  // Loading in single mode is expected to show up as a Loaded line alone, without an active-scene
  // line beside it.
  EXPECT_EQ(CountOf(File(), "[SCENE] Active="), 0);

  engine::SceneManager::LoadScene("Lobby");
  Step();
  const std::string lobby = File();
  EXPECT_NE(lobby.find("[LOBBY_VISUAL] camera=False resourceArt=False productionUi=False canvases=0 renderers=0\n"),
            std::string::npos)
      << lobby;
  EXPECT_NE(lobby.find("[LOBBY_VISUAL_ERROR] Responsive lobby canvas or its Resources background is unavailable.\n"),
            std::string::npos);

  // With the lobby canvas and its art present, the probe line says so and no error line follows.
  engine::Resources::RegisterAsset(std::string(RuntimeDiagnosticGuard::kLobbyArtPath),
                                   std::make_shared<engine::Texture2D>(4, 4));
  // Registering the name again replaces the empty lobby for the next load. Both the art and this
  // builder must be in place before LoadScene, because the probe already runs at load.
  engine::SceneManager::RegisterScene("Lobby", [] {
    engine::GameObject::Create(std::string(RuntimeDiagnosticGuard::kLobbyCanvasName))
        ->AddComponent<engine::Canvas>();
  });
  engine::SceneManager::LoadScene("Lobby");
  Step();
  // Only the text added since the empty lobby is examined, as the error line from that visit is
  // still in the file. The missing camera is reported but is no reason for an error line.
  const std::string healthy = File().substr(lobby.size());
  EXPECT_NE(healthy.find("[LOBBY_VISUAL] camera=False resourceArt=True productionUi=True canvases=1 renderers=0\n"),
            std::string::npos)
      << healthy;
  EXPECT_EQ(healthy.find("LOBBY_VISUAL_ERROR"), std::string::npos);

  engine::SceneManager::LoadScene("Range");
  Step();
  const std::string before = File();
  // Longer than two probe intervals, so a probe of a scene that is neither Lobby nor Match would
  // show.
  RunFor(4.5);
  EXPECT_EQ(File().substr(before.size()).find("VISUAL"), std::string::npos);
}

// The match probe's counts against a plain count over random scenes whose materials, shaders and objects change
// between probes.
TEST_F(RuntimeDiagnosticGuardTest, MatchProbeCountsAgreeWithAPlainCountUnderRandomChanges) {
  // The fixed seed, with a plain remainder instead of a library distribution, repeats the same
  // sequence on each run.
  std::mt19937 random(3417);
  // The order matters: the changes below switch support only on entries 4 and 5, the test's own
  // plainly named shaders. The name in capitals exercises the error-shader test, which ignores
  // case, and the null entry gives materials without a shader.
  std::vector<std::shared_ptr<engine::Shader>> shaders = {
      engine::Shader::Find(engine::Shader::kStandardLit), engine::Shader::errorShader(), nullptr,
      std::make_shared<engine::Shader>("ENGINE/INTERNAL ERROR", std::vector<engine::ShaderProperty>{}),
      std::make_shared<engine::Shader>("Test/Plain", std::vector<engine::ShaderProperty>{}),
      std::make_shared<engine::Shader>("Test/Other", std::vector<engine::ShaderProperty>{})};
  // Entry 0 stays the empty slot. Changes to a material pick from index 1 upwards, so they never
  // call through the null pointer; the twelve real ones use each shader twice at first.
  std::vector<std::shared_ptr<engine::Material>> materials = {nullptr};
  for (int i = 0; i < 12; ++i) materials.push_back(std::make_shared<engine::Material>(shaders[i % shaders.size()]));
  std::vector<engine::GameObject*> objects;
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  const auto addRenderer = [&] {
    auto* go = engine::GameObject::Create("R" + std::to_string(objects.size()));
    engine::Ref<engine::Renderer> renderer;
    switch (pick(4)) {
      case 0: renderer = go->AddComponent<engine::SpriteRenderer>(); break;
      case 1: renderer = go->AddComponent<engine::ParticleSystemRenderer>(); break;
      default: renderer = go->AddComponent<engine::MeshRenderer>(); break;
    }
    // Zero to three slots, so renderers without slots and slots without a material both occur.
    std::vector<std::shared_ptr<engine::Material>> slots(pick(4));
    for (auto& slot : slots) slot = materials[pick(materials.size())];
    renderer->SetSharedMaterials(slots);
    objects.push_back(go);
  };
  engine::SceneManager::RegisterScene("Match", [&] {
    objects.clear();
    for (int i = 0; i < 40; ++i) addRenderer();
  });
  RuntimeDiagnosticGuard::Boot();
  engine::SceneManager::LoadScene("Match");
  Step();

  // Counts without the census's memory of shaders and classes: each slot is tested anew and the
  // classes are told apart by dynamic_cast, so an error in the remembered answers can't hide here.
  // Camera and canvas values are constant because this scene creates neither.
  const auto plainLine = [] {
    int renderers = 0, unsafe = 0;
    for (engine::Renderer* r : engine::FindObjectsOfType<engine::Renderer>()) {
      ++renderers;
      if (dynamic_cast<engine::SpriteRenderer*>(r) || dynamic_cast<engine::ParticleSystemRenderer*>(r)) continue;
      for (const auto& m : r->sharedMaterials()) {
        const engine::Shader* shader = m ? m->shader().get() : nullptr;
        if (!shader || !shader->isSupported() || engine::Shader::IsErrorShader(shader)) ++unsafe;
      }
    }
    return "[MATCH_VISUAL] camera=False canvases=0 renderers=" + std::to_string(renderers) +
           " unsafeMaterials=" + std::to_string(unsafe) + "\n";
  };
  for (int round = 0; round < 40; ++round) {
    for (int change = 0; change < 6; ++change) {
      switch (pick(5)) {
        case 0: materials[1 + pick(materials.size() - 1)]->SetShader(shaders[pick(shaders.size())]); break;
        case 1: shaders[4 + pick(2)]->SetSupported(pick(2) == 0); break;
        case 2:
          if (!objects.empty()) objects[pick(objects.size())]->SetActive(pick(2) == 0);
          break;
        case 3:
          if (!objects.empty()) {
            const std::size_t at = pick(objects.size());
            engine::Destroy(objects[at]);
            // The list holds plain pointers, so a destroyed object must leave it before a later
            // change can pick it.
            objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(at));
          }
          break;
        default: addRenderer(); break;
      }
    }
    const std::string expected = plainLine();
    const std::string before = File();
    // Just over one probe interval, so at least one probe falls into each round. Searching only
    // the text added since keeps an equal line from an earlier round from passing for this one.
    RunFor(2.1);
    const std::string probed = File().substr(before.size());
    EXPECT_NE(probed.find(expected), std::string::npos) << "round " << round << ": " << expected << probed;
  }
}

TEST_F(RuntimeDiagnosticGuardTest, TheFileIsTrimmedPastItsCapOnCharacterBoundaries) {
  RuntimeDiagnosticGuard::Boot();
  // What one warning "w" without a trace adds to the file: 42 bytes, of which 28 are the stamp.
  const std::string entry = std::string(kStamp) + " [WARNING] w\n\n";
  // Replaces the log by a text that reaches the given size once one more entry is added. For the
  // cap that is 524288 - 42 = 524246 bytes: 47658 units of 11 bytes and 8 times 'x'. The old file
  // is removed first because Append adds to what is there.
  auto fillTo = [&](long long bytesAfterOneEntry, const std::string& unit) {
    std::string text;
    const long long target = bytesAfterOneEntry - static_cast<long long>(entry.size());
    while (static_cast<long long>(text.size()) + static_cast<long long>(unit.size()) <= target) text += unit;
    text.append(static_cast<std::size_t>(target) - text.size(), 'x');
    std::filesystem::remove(Path());
    ASSERT_TRUE(engine::AppendFile::Append(Path(), text));
  };

  // Exactly at the cap: left alone; one more entry trims to the marker and the last 220000 characters.
  fillTo(RuntimeDiagnosticGuard::kMaxBytes, "abcdefghij\n");
  engine::Log::Write(engine::LogType::Warning, "w");
  const std::string full = File();
  ASSERT_EQ(static_cast<long long>(full.size()), RuntimeDiagnosticGuard::kMaxBytes);
  engine::Log::Write(engine::LogType::Warning, "w");
  const std::string before = full + entry;
  // The entry is appended before the trim, so it belongs to the kept tail. All text here is ASCII,
  // which lets characters be counted as bytes.
  EXPECT_EQ(File(), "[TRIMMED]\n" + before.substr(before.size() - RuntimeDiagnosticGuard::kKeptCharacters));

  // A multi-byte tail keeps 220000 characters, more than the cap in bytes, so the next entry trims again; no cut
  // lands inside a character, and a character outside the basic plane counts twice.
  fillTo(700000, "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xF0\x9F\x99\x82");  // euro signs, smiley
  engine::Log::Write(engine::LogType::Warning, "w");
  const std::string once = File();
  EXPECT_EQ(once.rfind("[TRIMMED]\n", 0), 0u);
  EXPECT_GT(static_cast<long long>(once.size()), RuntimeDiagnosticGuard::kMaxBytes);
  EXPECT_TRUE(ValidUtf8(once));
  engine::Log::Write(engine::LogType::Warning, "w");
  const std::string twice = File();
  EXPECT_EQ(twice.rfind("[TRIMMED]\n", 0), 0u);
  // The earlier marker stands at the very front, so the second trim must cut it off instead of
  // stacking a new one on it.
  EXPECT_NE(twice.rfind("[TRIMMED]\n[TRIMMED]", 0), 0u);
  EXPECT_TRUE(ValidUtf8(twice));
  EXPECT_LT(twice.size(), once.size() + entry.size());

  struct Case {
    std::string text;
    std::size_t keep;
    std::string expected;
  };
  // The smiley needs room for two: with 1 nothing is kept, with 2 the smiley, with 3 the whole
  // text. In the last two cases a stray continuation byte belongs to no sequence and counts as a
  // character of its own.
  for (const Case& c : {Case{"abc", 2, "bc"}, Case{"abc", 9, "abc"}, Case{"a\xE2\x82\xAC", 1, "\xE2\x82\xAC"},
                        Case{"a\xF0\x9F\x99\x82", 1, ""}, Case{"a\xF0\x9F\x99\x82", 2, "\xF0\x9F\x99\x82"},
                        Case{"a\xF0\x9F\x99\x82", 3, "a\xF0\x9F\x99\x82"}, Case{"\x82\x82z", 2, "\x82z"}, Case{"a\x82z", 2, "\x82z"}}) {
    EXPECT_EQ(RuntimeDiagnosticGuard::KeepTail(c.text, c.keep), c.expected) << c.text << " " << c.keep;
  }
}

TEST_F(RuntimeDiagnosticGuardTest, EightThreadsWritingAtOnceLeaveEveryEntryWhole) {
  RuntimeDiagnosticGuard::Boot();
  constexpr int kThreads = 8;
  constexpr int kEach = 2500;  // enough to pass the cap and trim while the others append
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop goes on changing t while the threads
    // run.
    threads.emplace_back([t] {
      for (int i = 0; i < kEach; ++i) {
        engine::Log::Write(engine::LogType::Warning, "thread " + std::to_string(t) + " entry " + std::to_string(i),
                           "at Worker" + std::to_string(t));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  const std::string text = File();
  ASSERT_EQ(text.rfind("[TRIMMED]\n", 0), 0u);
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);  // the marker
  std::getline(lines, line);  // the cut may fall inside this entry, or just before its stack line
  const std::regex head(std::string(kStamp) + R"( \[WARNING\] thread (\d) entry (\d+))");
  const std::regex stack(R"(at Worker(\d))");
  std::set<std::pair<int, int>> seen;
  // The thread whose stack line must come next, or -1 when a new entry must start. Two entries
  // mixed into each other would break this alternation.
  int expectStackOf = -1;
  int entries = 0;
  bool first = true;
  while (std::getline(lines, line)) {
    std::smatch m;
    if (first && std::regex_match(line, m, stack)) {
      first = false;
      continue;
    }
    first = false;
    if (expectStackOf >= 0) {
      ASSERT_TRUE(std::regex_match(line, m, stack)) << line;
      EXPECT_EQ(std::stoi(m[1]), expectStackOf);
      expectStackOf = -1;
      continue;
    }
    ASSERT_TRUE(std::regex_match(line, m, head)) << line;
    // A failed insert means that the same entry is in the file twice, for instance after a trim
    // that kept a piece double.
    EXPECT_TRUE(seen.insert({std::stoi(m[1]), std::stoi(m[2])}).second) << line;
    expectStackOf = std::stoi(m[1]);
    ++entries;
  }
  EXPECT_EQ(expectStackOf, -1);
  // An entry takes about 70 bytes and a trim keeps 220000, so some 3000 entries remain; the bound
  // is well below that.
  EXPECT_GT(entries, 1000);
}

TEST_F(RuntimeDiagnosticGuardTest, AnUnwritableDataFolderLeavesNoFileAndNothingElse) {
  // A plain file in place of a parent folder makes creating the data folder fail whatever rights
  // the test runs with. The path has to be set before Boot.
  const std::string blocker = dataPath() + "/blocker";
  ASSERT_TRUE(engine::AppendFile::Append(blocker, "a file where the folder should be"));
  engine::Platform::SetPersistentDataPath(blocker + "/data");
  RuntimeDiagnosticGuard::Boot();
  engine::Log::Warning("nobody writes this");
  RunFor(3.0);
  EXPECT_FALSE(std::filesystem::exists(blocker + "/data"));
  EXPECT_EQ(ReadAll(blocker), "a file where the folder should be");
  EXPECT_TRUE(RuntimeDiagnosticGuard::Instance());
}

}  // namespace
}  // namespace Zor::Diagnostics
