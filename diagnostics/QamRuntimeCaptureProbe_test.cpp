/*
 * Checks the capture probe through what it leaves behind: log lines, a screenshot file, and the
 * poses of player and camera. A test builds a small scene in a lambda, boots it with the probe's
 * hook, moves simulated time on with Step or RunFor, then filters the log by prefix. Environment
 * overrides must come before Boot, because the probe takes its switch when it is created.
 */
#include "diagnostics/QamRuntimeCaptureProbe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "diagnostics/ReviewCaptureFiles.h"
#include "engine/input/Input.h"
#include "engine/os/BackgroundPolicy.h"
#include "engine/os/Environment.h"
#include "engine/os/Platform.h"
#include "engine/physics/CharacterController.h"
#include "engine/render/Camera.h"
#include "engine/render/Primitive.h"
#include "engine/testing/EngineTest.h"
#include "engine/ui/Canvas.h"
#include "match/MatchParticipant.h"
#include "player/MobileGameplayAdapter.h"

namespace Zor::DebugTools {
namespace {

using engine::Vector3;

class RuntimeCaptureProbeTest : public engine::testing::EngineTest {
 protected:
  // Overrides are dropped before the base class tears the application down, so a variable set by
  // one test does not reach the next.
  void TearDown() override {
    engine::Environment::ClearOverrides();
    EngineTest::TearDown();
  }
  /// Boots `scene` (built by `build`) with only the probe's start-up hook after it.
  static void Boot(const std::string& scene, std::function<void()> build = [] {}) {
    engine::SceneManager::RegisterScene(scene, std::move(build));
    // The probe's hook goes in the last list, which runs after the scene is built; the empty one
    // takes hooks that run ahead of it.
    engine::SceneManager::Boot(scene, {}, {{"QamRuntimeCaptureProbe.Bootstrap", &QamRuntimeCaptureProbe::Bootstrap}});
  }
  // The position is the centre and the scale is the full size in metres, since the cube primitive
  // has unit sides: a height of 8 centred at y = 4 spans 0 to 8.
  static engine::GameObject* Box(const std::string& name, const Vector3& position, const Vector3& size) {
    engine::GameObject* go = engine::Primitive::Create(engine::PrimitiveType::Cube);
    go->SetName(name);
    go->transform()->SetPosition(position);
    go->transform()->SetLocalScale(size);
    return go;
  }
  // The returned raw pointer does not own the component, so it must not be used once the object is
  // destroyed or the application restarts.
  static BattleRoyale::MatchParticipant* LocalPlayer() {
    engine::GameObject* go = engine::GameObject::Create("Player");
    go->AddComponent<engine::CharacterController>();
    auto participant = go->AddComponent<BattleRoyale::MatchParticipant>();
    participant->ConfigureAsLocalPlayer("Tester");
    return participant.get();
  }
  std::vector<std::string> Lines(const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& entry : log().entries()) {
      // With start 0, rfind can match only at the very beginning, so this is a starts-with test.
      // Matches keep the log's order.
      if (entry.message.rfind(prefix, 0) == 0) out.push_back(entry.message);
    }
    return out;
  }
  static std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

// Follows one capture along its time line: nothing at 4.9 s, the dump by 5.1 s, no saved line at
// 6.9 s, and the saved line by 7.2 s, which is the 5 s delay plus 2 s.
TEST_F(RuntimeCaptureProbeTest, TheMatchDumpComesAfterFiveSecondsAndTheScreenshotIsSavedOwnerOnly) {
  Boot("Match", [] {
    engine::GameObject::Create("HudCanvas")->AddComponent<engine::Canvas>();
    Box("Wide", {0, 0, 0}, {7.9f, 2.0f, 7.9f});
    Box("Tall", {20, 4, 0}, {1.0f, 8.0f, 1.0f});
    engine::GameObject* player = engine::GameObject::Create("Player");
    engine::GameObject::Create("Body")->transform()->SetParent(player->transform());
    player->AddComponent<BattleRoyale::MatchParticipant>();
  });
  ASSERT_NE(QamRuntimeCaptureProbe::Instance(), nullptr);
  EXPECT_TRUE(log().Contains("QAM_CAPTURE bootstrap-linux"));
  EXPECT_TRUE(engine::BackgroundPolicy::runInBackground());
  RunFor(4.9);
  EXPECT_EQ(Lines("QAM_CAPTURE scene=").size(), 0u);
  RunFor(0.2);
  EXPECT_EQ(Lines("QAM_CAPTURE scene=Match canvases=1 buttons=0 raw=0 images=0 screen=").size(), 1u);
  EXPECT_EQ(Lines("QAM_CAPTURE canvas=HudCanvas active=True order=0 mode=ScreenSpaceOverlay"),
            std::vector<std::string>{"QAM_CAPTURE canvas=HudCanvas active=True order=0 mode=ScreenSpaceOverlay"});
  EXPECT_EQ(Lines("QAM_CAPTURE root=Player active=True").size(), 1u);
  // The 8 m threshold: the 7.9 x 2 x 7.9 box gets no line, the 8 m tall one does.
  const auto renders = Lines("QAM_CAPTURE RENDER ");
  ASSERT_EQ(renders.size(), 1u);
  EXPECT_EQ(renders[0].rfind("QAM_CAPTURE RENDER Tall center=(20.00, 4.00, 0.00) size=(1.00, 8.00, 1.00) mat=", 0), 0u)
      << renders[0];
  EXPECT_EQ(Lines("QAM_CAPTURE PARTICIPANT "), std::vector<std::string>{"QAM_CAPTURE PARTICIPANT Player children=1"});
  EXPECT_EQ(Lines("QAM_CAPTURE CHILD "), (std::vector<std::string>{"QAM_CAPTURE CHILD Player active=True",
                                                                     "QAM_CAPTURE CHILD Player/Body active=True"}));

  const std::filesystem::path file = std::filesystem::path(dataPath()) / "zor-match-runtime.png";
  EXPECT_EQ(QamRuntimeCaptureProbe::CapturePathFor("Match"), file.string());
  RunFor(1.8);
  EXPECT_EQ(Lines("QAM_CAPTURE saved=").size(), 0u) << "the saved line waits 2 s after the capture";
  RunFor(0.3);
  EXPECT_EQ(Lines("QAM_CAPTURE saved="), std::vector<std::string>{"QAM_CAPTURE saved=" + file.string() + " exists=True"});
  // A PNG file starts with one non-text byte followed by these three letters, so the check skips
  // the first byte.
  EXPECT_EQ(ReadFile(file).substr(1, 3), "PNG");
  EXPECT_EQ(std::filesystem::status(file).permissions() & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);
  RunFor(10.0);
  EXPECT_EQ(Lines("QAM_CAPTURE scene=").size(), 1u) << "the capture runs once";
}

TEST_F(RuntimeCaptureProbeTest, OutsideTheMatchOnlyTheInterfaceIsDumpedAndAFailedWriteShowsFalse) {
  // A folder where a file stands: the capture cannot be written.
  const std::filesystem::path blocked = std::filesystem::path(dataPath()) / "blocked";
  { std::ofstream(blocked) << "x"; }
  // Here "blocked" is a plain file, so no folder can be created beneath it and the write has to
  // fail; the probe must still reach its last line and report exists=False.
  ReviewCaptureFiles::SetFolder((blocked / "sub").string());
  Boot("Lobby", [] {
    engine::GameObject* profile = engine::GameObject::Create("Profile");
    profile->AddComponent<engine::RectTransform>();
    // At 50 m the box is far over the 8 m limit, so the absence of a RENDER line below comes from
    // the scene and not from the size.
    Box("Huge", {0, 0, 0}, {50, 50, 50});
  });
  RunFor(7.2);
  EXPECT_EQ(Lines("QAM_CAPTURE scene=Lobby ").size(), 1u);
  EXPECT_EQ(Lines("QAM_CAPTURE profile anchors=(0.50, 0.50)->(0.50, 0.50) offsets=").size(), 1u);
  EXPECT_EQ(Lines("QAM_CAPTURE root=").size(), 0u);
  EXPECT_EQ(Lines("QAM_CAPTURE RENDER").size(), 0u);
  EXPECT_EQ(Lines("QAM_CAPTURE saved="),
            std::vector<std::string>{"QAM_CAPTURE saved=" + (blocked / "sub" / "zor-lobby-runtime.png").string() +
                                     " exists=False"});
}

// The switch is on, a local player exists and F1 is pressed in the match, so only the platform is
// left to hold the probe back. Eight seconds go past the 7 s at which a saved line would come.
TEST_F(RuntimeCaptureProbeTest, OtherPlatformsGetNoProbeNoDumpAndNoFile) {
  engine::Platform::SetPlatform(engine::RuntimePlatform::Android);
  engine::Environment::Override("QAM_VISUAL_REVIEW", "1");
  Boot("Match", [] { LocalPlayer(); });
  EXPECT_EQ(QamRuntimeCaptureProbe::Instance(), nullptr);
  engine::Input::PressKey(engine::KeyCode::F1);
  RunFor(8.0);
  EXPECT_EQ(Lines("QAM_").size(), 0u);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dataPath()) / "zor-match-runtime.png"));
}

TEST_F(RuntimeCaptureProbeTest, OnlyExactlyOneSwitchesTheReviewKeysOn) {
  struct Case {
    const char* value;
    bool on;
  };
  // The value is neither trimmed nor read as a truth word. The null case hides the variable, so a
  // value set on the machine running the tests cannot change the result.
  for (const Case& c : {Case{"1", true}, Case{"true", false}, Case{" 1", false}, Case{"0", false}, Case{nullptr, false}}) {
    // The switch is read once, when the probe is created, so each value needs a new application
    // and a new probe.
    RestartApplication();
    if (c.value) engine::Environment::Override("QAM_VISUAL_REVIEW", c.value);
    else engine::Environment::Hide("QAM_VISUAL_REVIEW");
    Boot("Match");
    ASSERT_NE(QamRuntimeCaptureProbe::Instance(), nullptr);
    EXPECT_EQ(QamRuntimeCaptureProbe::Instance()->visualReview, c.on) << (c.value ? c.value : "(unset)");
  }
}

TEST_F(RuntimeCaptureProbeTest, AReviewPointPlacesThePlayerOnTheGroundAndTheCameraBehindIt) {
  engine::Environment::Override("QAM_VISUAL_REVIEW", "1");
  BattleRoyale::MatchParticipant* player = nullptr;
  engine::Camera* camera = nullptr;
  Boot("Match", [&] {
    Box("Ground", {-38, -0.5f, -50}, {10, 1.5f, 10});  // top at 0.25
    player = LocalPlayer();
    player->transform()->SetPositionAndRotation({5, 5, 5}, engine::Quaternion::Euler(0, 90, 0));
    engine::GameObject* cam = engine::GameObject::Create("MainCamera");
    cam->SetTag("MainCamera");
    camera = cam->AddComponent<engine::Camera>().get();
  });
  // F1 and F3 in one frame: the first in key order wins.
  engine::Input::PressKey(engine::KeyCode::F1);
  engine::Input::PressKey(engine::KeyCode::F3);
  Step();
  // POI 1 is index 0: (-38, -32) less the 18 m stand-off gives z = -50. The ground's top is -0.5 +
  // 0.75 = 0.25 and the player is placed 0.12 above it, at 0.37.
  EXPECT_EQ(Lines("QAM_REVIEW "), std::vector<std::string>{"QAM_REVIEW POI=1 player=(-38.00, 0.37, -50.00)"});
  EXPECT_NEAR(player->transform()->position().y, 0.37f, 1e-4f);
  EXPECT_NEAR(engine::Quaternion::Angle(player->transform()->rotation(), engine::Quaternion{}), 0.0f, 1e-3f);
  EXPECT_TRUE(player->GetComponent<engine::CharacterController>()->enabled()) << "the controller's state is restored";
  ASSERT_EQ(engine::Camera::main(), camera);
  const Vector3 camPos = camera->transform()->position();
  // Relative to the player the camera sits 0.72 to the right, 1.96 up and 2.78 behind: -38 + 0.72
  // = -37.28, 0.37 + 1.96 = 2.33, -50 - 2.78 = -52.78.
  EXPECT_NEAR(Vector3::Distance(camPos, Vector3(-37.28f, 2.33f, -52.78f)), 0.0f, 1e-3f);
  // The camera aims 1.5 m above the player's position, 0.37 + 1.5 = 1.87. A dot product near 1 of
  // two unit vectors means they point the same way.
  const Vector3 toTarget = (Vector3(-38.0f, 1.87f, -50.0f) - camPos).normalized();
  EXPECT_NEAR(Vector3::Dot(camera->transform()->forward(), toTarget), 1.0f, 1e-4f);

  // Nothing below the point: the player stands at 3 m. A held key does not repeat.
  engine::Input::ReleaseKey(engine::KeyCode::F1);
  engine::Input::ReleaseKey(engine::KeyCode::F3);
  engine::Input::PressKey(engine::KeyCode::F4);
  Step();
  Step();
  EXPECT_EQ(Lines("QAM_REVIEW ").back(), "QAM_REVIEW POI=4 player=(38.00, 3.00, 18.00)");
  EXPECT_EQ(Lines("QAM_REVIEW ").size(), 2u);
}

TEST_F(RuntimeCaptureProbeTest, AReviewPointResetsTheTouchCameraToFacePositiveZ) {
  struct Case {
    float minPitch;
    float maxPitch;
    float pitch;
  };
  // The reset aims for a pitch of 8, held within the adapter's limits: -35 to 65 keeps 8, a
  // minimum of 12 raises it to 12, a maximum of 5 lowers it to 5.
  for (const Case& c : {Case{-35, 65, 8}, Case{12, 65, 12}, Case{-35, 5, 5}}) {
    RestartApplication();
    Input::MobileGameplayAdapter* adapter = nullptr;
    Boot("Match", [&] {
      BattleRoyale::MatchParticipant* player = LocalPlayer();
      adapter = player->gameObject()->AddComponent<Input::MobileGameplayAdapter>().get();
    });
    ASSERT_NE(adapter, nullptr);
    adapter->minPitch = c.minPitch;
    adapter->maxPitch = c.maxPitch;
    // Turns the view to 45 degrees first, so a yaw of 0 afterwards can only come from the review
    // point.
    adapter->SetVisualReviewView(45.0f, 0.0f);
    QamRuntimeCaptureProbe::ReviewPoi(2);
    EXPECT_FLOAT_EQ(adapter->CameraYaw(), 0.0f);
    EXPECT_FLOAT_EQ(adapter->CameraPitch(), c.pitch) << c.minPitch << " " << c.maxPitch;
  }
}

TEST_F(RuntimeCaptureProbeTest, TheReviewTableAndItsLimits) {
  const std::vector<std::pair<engine::Vector2, engine::Vector2>> table{
      {{-38, -32}, {-38, -50}}, {{42, -28}, {42, -46}}, {{-34, 38}, {-34, 20}}, {{38, 36}, {38, 18}}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(QamRuntimeCaptureProbe::ReviewPoint(i), table[i].first);
    EXPECT_EQ(QamRuntimeCaptureProbe::ReviewPoint(i).y - QamRuntimeCaptureProbe::ReviewStandOffMeters,
              table[i].second.y);
  }
  // Keys do nothing outside the match, an index outside 0..3 or without a local player does nothing.
  engine::Environment::Override("QAM_VISUAL_REVIEW", "1");
  // A local player is present, so silence after F2 is down to the scene not being the match, and
  // silence for -1 and 4 is down to the index.
  Boot("Lobby", [] { LocalPlayer(); });
  engine::Input::PressKey(engine::KeyCode::F2);
  Step();
  QamRuntimeCaptureProbe::ReviewPoi(-1);
  QamRuntimeCaptureProbe::ReviewPoi(4);
  EXPECT_EQ(Lines("QAM_REVIEW ").size(), 0u);
  for (auto* p : engine::FindObjectsOfType<BattleRoyale::MatchParticipant>(true)) engine::Destroy(p->gameObject());
  Step();
  QamRuntimeCaptureProbe::ReviewPoi(0);
  EXPECT_EQ(Lines("QAM_REVIEW ").size(), 0u);
}

TEST_F(RuntimeCaptureProbeTest, PathOfJoinsNamesFromTheRoot) {
  EXPECT_EQ(QamRuntimeCaptureProbe::PathOf(nullptr), "NULL");
  engine::GameObject* a = engine::GameObject::Create("A");
  engine::GameObject* b = engine::GameObject::Create("B");
  engine::GameObject* c = engine::GameObject::Create("C");
  b->transform()->SetParent(a->transform());
  c->transform()->SetParent(b->transform());
  EXPECT_EQ(QamRuntimeCaptureProbe::PathOf(a->transform()), "A");
  EXPECT_EQ(QamRuntimeCaptureProbe::PathOf(c->transform()), "A/B/C");
}

}  // namespace
}  // namespace Zor::DebugTools
