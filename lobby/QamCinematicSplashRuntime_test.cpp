/*
 * Boots the real lobby through the shared fixture and drives the splash through whole visits:
 * install, hold, dismissal, leaving and returning. Further tests remove the stage template or the
 * sky from the resources to check the fallbacks, and the last two cover the screen capture on
 * Linux and its absence on Android. Most checks compare the global RenderSettings with the
 * distinctive look set by SetLobbyLook, so the moment at which a test calls that helper decides
 * what the service saves.
 */
#include "lobby/QamCinematicSplashRuntime.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/os/Platform.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Shader.h"
#include "engine/ui/Canvas.h"
#include "lobby/testing/LobbyBootFixture.h"

namespace Zor::Presentation {
namespace {

using engine::RenderSettings;

constexpr std::string_view kLobbyCanvas = "ProductionLobbyCanvas";

class CinematicSplashTest : public Zor::Lobby::Testing::LobbyBootFixture {
 protected:
  /// A sky, fog and fog mode of the lobby's own, set before the stage replaces them.
  void SetLobbyLook() {
    // Each value here differs from the stage's, for example density 0.05 against 0.003 and Linear
    // against ExponentialSquared, so a check can tell which look is in force.
    lobbySky_ = std::make_shared<engine::Material>(engine::Shader::Find(engine::Shader::kUnlitColor), "LobbySky");
    RenderSettings::SetSkybox(lobbySky_);
    RenderSettings::SetFog(false);
    RenderSettings::SetFogMode(engine::FogMode::Linear);
    RenderSettings::SetFogColor(engine::Color(0.5f, 0.6f, 0.7f, 1.0f));
    RenderSettings::SetFogDensity(0.05f);
  }
  static engine::GameObject* Stage() { return engine::GameObject::Find(QamCinematicSplashRuntime::StageName); }
  static engine::GameObject* LobbyCanvasObject() {
    // The search has to include inactive objects, because the hold deactivates this very canvas.
    const auto all = engine::GameObject::FindAll(kLobbyCanvas, true);
    return all.empty() ? nullptr : all.front();
  }
  // Yields an empty string when the file cannot be opened.
  static std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::shared_ptr<engine::Material> lobbySky_;
};

TEST_F(CinematicSplashTest, TheStageHoldsTheLobbyUntilContinueThenTheLobbyAndItsSkyAndFogReturn) {
  SetLobbyLook();
  // Booting installs the stage and saves the render settings, so the lobby look has to be in place
  // before it.
  BootWithSplash();
  ASSERT_NE(Stage(), nullptr);
  EXPECT_TRUE(log().Contains("QAM_CINEMATIC_STAGE_ACTIVE"));
  EXPECT_EQ(RenderSettings::skybox(), engine::Resources::Load<engine::Material>(QamCinematicSplashRuntime::SkyPath));
  EXPECT_TRUE(RenderSettings::fog());
  EXPECT_EQ(RenderSettings::fogMode(), engine::FogMode::ExponentialSquared);
  EXPECT_EQ(RenderSettings::fogColor(), QamCinematicSplashRuntime::StageFogColor());
  EXPECT_FLOAT_EQ(RenderSettings::fogDensity(), 0.003f);

  RunFor(0.5);
  ASSERT_NE(LobbyCanvasObject(), nullptr);
  EXPECT_FALSE(LobbyCanvasObject()->activeSelf());
  EXPECT_FALSE(Shown("Start")) << "lookups under the held canvas find nothing";
  // A canvas and a camera made while the stage stands are caught on the next frame; so is one made inactive.
  auto* later = engine::GameObject::Create("LaterCanvas");
  later->AddComponent<engine::Canvas>();
  auto* camera = engine::GameObject::Create("LaterCamera");
  camera->AddComponent<engine::Camera>();
  auto* hidden = engine::GameObject::Create("HiddenCanvas");
  hidden->AddComponent<engine::Canvas>();
  // Inactive before the hold sees it, this object shows after the dismissal that earlier states
  // are not remembered.
  hidden->SetActive(false);
  Step();
  EXPECT_FALSE(later->activeSelf());
  EXPECT_FALSE(camera->activeSelf());
  EXPECT_TRUE(Stage()->activeInHierarchy()) << "the stage's own canvas and camera are exempt";

  ASSERT_TRUE(DismissSplash()) << "the first press of Continue dismisses the stage";
  EXPECT_EQ(Stage(), nullptr);
  EXPECT_TRUE(LobbyCanvasObject()->activeSelf());
  EXPECT_TRUE(Shown("Start"));
  EXPECT_TRUE(later->activeSelf());
  EXPECT_TRUE(camera->activeSelf());
  EXPECT_TRUE(hidden->activeSelf()) << "every held object is activated, also one inactive before";
  EXPECT_EQ(RenderSettings::skybox(), lobbySky_);
  EXPECT_FALSE(RenderSettings::fog());
  EXPECT_EQ(RenderSettings::fogColor(), engine::Color(0.5f, 0.6f, 0.7f, 1.0f));
  EXPECT_FLOAT_EQ(RenderSettings::fogDensity(), 0.05f);
  EXPECT_EQ(RenderSettings::fogMode(), engine::FogMode::ExponentialSquared) << "the fog mode is not saved";

  // A second press changes nothing.
  RenderSettings::SetFogDensity(0.2f);
  QamCinematicSplashRuntime::Instance()->Dismiss();
  EXPECT_FLOAT_EQ(RenderSettings::fogDensity(), 0.2f);
  // Lets frames pass in which a hold still running would deactivate the canvas again.
  RunFor(0.5);
  EXPECT_EQ(Stage(), nullptr);
  EXPECT_TRUE(LobbyCanvasObject()->activeSelf()) << "the hold ended with the dismissal";
}

TEST_F(CinematicSplashTest, LeavingTheLobbyDropsTheStageAndEveryReturnShowsItAgainAfterTwoFrames) {
  engine::SceneManager::RegisterScene("Arena", nullptr);
  Boot();
  ASSERT_EQ(Stage(), nullptr);
  // Leave with the stage standing: it goes, and the new scene keeps whatever sky and fog it has.
  engine::SceneManager::LoadScene("Lobby");
  RunFor(0.2);
  ASSERT_NE(Stage(), nullptr);
  // Set while the stage stands, so these values differ from the ones the service saved at install;
  // a restore on leaving would replace them and fail the checks below.
  SetLobbyLook();
  engine::SceneManager::LoadScene("Arena");
  Step();
  EXPECT_EQ(Stage(), nullptr);
  EXPECT_EQ(RenderSettings::skybox(), lobbySky_);
  EXPECT_FLOAT_EQ(RenderSettings::fogDensity(), 0.05f);
  RunFor(0.2);

  // Back in the lobby, although the last visit's stage was dismissed before.
  engine::SceneManager::LoadScene("Lobby");
  // This step covers the load itself; the two after it match the two NextFrame waits in
  // InstallDelayed.
  Step();
  EXPECT_EQ(Stage(), nullptr) << "not in the frame of the load";
  Step();
  Step();
  ASSERT_NE(Stage(), nullptr) << "two frames after the load";
  RunFor(0.2);
  EXPECT_FALSE(LobbyCanvasObject()->activeSelf());
  EXPECT_TRUE(DismissSplash());
  EXPECT_TRUE(Shown("Start"));
}

TEST_F(CinematicSplashTest, WithoutTheTemplateTheLobbyShowsAndTheSkyAndFogStay) {
  SetLobbyLook();
  // The boot is spelled out here because the template has to be removed after the content is
  // registered and before the first scene starts.
  Content::RegisterAll();
  engine::Resources::Unregister(QamCinematicSplashRuntime::StagePath);
  engine::SceneManager::Boot("Lobby", App::BeforeFirstSceneHooks(), App::AfterFirstSceneHooks());
  RunFor(0.5);
  // Exactly one message: the install attempt from Awake fails and nothing retries it during this
  // visit.
  EXPECT_EQ(log().CountContaining("QAM_CINEMATIC_STAGE missing prefab"), 1);
  EXPECT_EQ(Stage(), nullptr);
  EXPECT_TRUE(Shown("Start"));
  EXPECT_EQ(RenderSettings::skybox(), lobbySky_);
  EXPECT_FALSE(RenderSettings::fog());
  // Still Linear, which shows that TryInstall returned before its first fog setter.
  EXPECT_EQ(RenderSettings::fogMode(), engine::FogMode::Linear);
}

TEST_F(CinematicSplashTest, WithoutTheSkyTheLobbySkyStaysUnderTheStageFog) {
  SetLobbyLook();
  Content::RegisterAll();
  engine::Resources::Unregister(QamCinematicSplashRuntime::SkyPath);
  engine::SceneManager::Boot("Lobby", App::BeforeFirstSceneHooks(), App::AfterFirstSceneHooks());
  Step();
  ASSERT_NE(Stage(), nullptr);
  // The failed sky load skips only SetSkybox; the fog setters and the stage still follow.
  EXPECT_EQ(RenderSettings::skybox(), lobbySky_);
  EXPECT_TRUE(RenderSettings::fog());
  EXPECT_FLOAT_EQ(RenderSettings::fogDensity(), 0.003f);
}

TEST_F(CinematicSplashTest, TheLinuxPlayerWritesOneReviewCaptureOverAPlantedLinkWithoutFollowingIt) {
  const std::filesystem::path dir = engine::Platform::persistentDataPath();
  const std::filesystem::path victim = dir / "victim.txt";
  { std::ofstream(victim) << "keep me"; }
  BootWithSplash();
  const std::filesystem::path capture = QamCinematicSplashRuntime::CapturePath();
  ASSERT_EQ(capture, dir / "lobby-runtime.png");
  // Placed after the boot but before the 5 s delay ends, so the link is already there when the
  // capture begins.
  std::filesystem::create_symlink(victim, capture);
  // 4.5 s is short of the capture at 5 s; the 3 s that follow reach 7.5 s, just past the report at
  // about 7 s.
  RunFor(4.5);
  EXPECT_FALSE(log().Contains("QAM_CINEMATIC_STAGE_CAPTURE"));
  RunFor(3.0);
  EXPECT_TRUE(log().Contains("QAM_CINEMATIC_STAGE_CAPTURE path=" + capture.string() + " exists=True"));
  // Unchanged content shows that the write did not go through the link to its target.
  EXPECT_EQ(ReadFile(victim), "keep me");
  EXPECT_FALSE(std::filesystem::is_symlink(capture));
  // A PNG file starts with one non-text byte followed by the letters "PNG", hence the offset of 1.
  EXPECT_EQ(ReadFile(capture).substr(1, 3), "PNG");
  // Masks out the read bit for other users, which must be clear.
  EXPECT_EQ(std::filesystem::status(capture).permissions() & std::filesystem::perms::others_read,
            std::filesystem::perms::none);
}

TEST_F(CinematicSplashTest, OtherPlatformsNeverCapture) {
  // Has to precede the boot, since TryInstall reads the platform once, when it puts the stage up.
  engine::Platform::SetPlatform(engine::RuntimePlatform::Android);
  BootWithSplash();
  // Longer than the 7 s after which a capture would have been reported.
  RunFor(8.0);
  ASSERT_NE(Stage(), nullptr);
  EXPECT_FALSE(log().Contains("QAM_CINEMATIC_STAGE_CAPTURE"));
  EXPECT_FALSE(std::filesystem::exists(QamCinematicSplashRuntime::CapturePath()));
}

}  // namespace
}  // namespace Zor::Presentation
