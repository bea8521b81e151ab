/*
 * Tests the two preview capture components and the file naming they share. The fixture boots a
 * scene with the probe's start-up hook, steps simulated time and reads results from the log and
 * the data folder. Time checks sit just before and just after each deadline, so changing a delay
 * breaks them.
 */
#include "diagnostics/QamPreviewSceneProbe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "diagnostics/QamPreviewCaptureRuntime.h"
#include "diagnostics/ReviewCaptureFiles.h"
#include "engine/os/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/Primitive.h"
#include "engine/render/Renderer.h"
#include "engine/testing/EngineTest.h"

namespace Zor::DebugTools {
namespace {

class PreviewProbeTest : public engine::testing::EngineTest {
 protected:
  static void Boot(const std::string& scene, std::function<void()> build = [] {}) {
    engine::SceneManager::RegisterScene(scene, std::move(build));
    // The hook goes in the last list, the one run after the scene load, because Bootstrap reads
    // the active scene's name.
    engine::SceneManager::Boot(scene, {}, {{"QamPreviewSceneProbe.Bootstrap", &QamPreviewSceneProbe::Bootstrap}});
  }
  std::vector<std::string> Lines(const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& entry : log().entries()) {
      // rfind with position 0 can match only at the start of the message.
      if (entry.message.rfind(prefix, 0) == 0) out.push_back(entry.message);
    }
    return out;
  }
  std::string InData(const std::string& name) const { return (std::filesystem::path(dataPath()) / name).string(); }
};

TEST_F(PreviewProbeTest, OnlyASceneNamedWithCapitalPreviewStartsTheProbe) {
  struct Case {
    const char* scene;
    bool starts;
  };
  for (const Case& c : {Case{"WeaponPreview", true}, Case{"weaponpreview", false}, Case{"Match", false}}) {
    // Each case needs a fresh application, since Bootstrap does nothing while a probe already
    // exists.
    RestartApplication();
    const std::size_t before = Lines("QAM_PREVIEW_PROBE scene=").size();  // the log outlives a restart
    Boot(c.scene);
    EXPECT_EQ(QamPreviewSceneProbe::instance() != nullptr, c.starts) << c.scene;
    // Long enough for the one frame Run waits before it logs, and far short of the capture.
    RunFor(0.1);
    EXPECT_EQ(Lines("QAM_PREVIEW_PROBE scene=").size() - before, c.starts ? 1u : 0u) << c.scene;
  }
}

// Starts with both objects inactive and both components disabled, so each of the four flags
// checked later has to be turned on by the probe.
TEST_F(PreviewProbeTest, TheProbeSwitchesEverythingOnLogsItAndCapturesOnAnyPlatform) {
  engine::Platform::SetPlatform(engine::RuntimePlatform::Android);
  engine::Renderer* renderer = nullptr;
  engine::Camera* camera = nullptr;
  Boot("TacticalOperatorPreview", [&] {
    engine::GameObject* cam = engine::GameObject::Create("PreviewCam");
    cam->transform()->SetPosition({1, 2, 3});
    camera = cam->AddComponent<engine::Camera>().get();
    camera->SetEnabled(false);
    cam->SetActive(false);
    engine::GameObject* box = engine::Primitive::Create(engine::PrimitiveType::Cube);
    box->SetName("Model");
    renderer = box->GetComponent<engine::Renderer>();
    renderer->SetEnabled(false);
    box->SetActive(false);
  });
  Step();
  EXPECT_EQ(Lines("QAM_PREVIEW_PROBE scene="),
            std::vector<std::string>{"QAM_PREVIEW_PROBE scene=TacticalOperatorPreview cameras=1 renderers=1"});
  EXPECT_TRUE(camera->gameObject()->activeSelf());
  EXPECT_TRUE(camera->enabled());
  EXPECT_TRUE(renderer->gameObject()->activeSelf());
  EXPECT_TRUE(renderer->enabled());
  EXPECT_EQ(Lines("QAM_PREVIEW_CAMERA "),
            std::vector<std::string>{
                "QAM_PREVIEW_CAMERA name=PreviewCam pos=(1.00, 2.00, 3.00) rot=(0.00, 0.00, 0.00) fov=60 active=True"});
  EXPECT_EQ(Lines("QAM_PREVIEW_RENDERER "),
            std::vector<std::string>{"QAM_PREVIEW_RENDERER name=Model bounds=Center: (0.00, 0.00, 0.00), Extents: "
                                     "(0.50, 0.50, 0.50) mats=" +
                                     std::to_string(renderer->sharedMaterials().size()) + " active=True"});
  // The report is due 7 s after the probe's log line: 5 s before the capture and 2 s before the
  // file check. At 6.9 s nothing may be logged; at 7.2 s the line must be there.
  RunFor(6.9);
  EXPECT_EQ(Lines("QAM_PREVIEW_PROBE_CAPTURE ").size(), 0u);
  RunFor(0.3);
  EXPECT_EQ(Lines("QAM_PREVIEW_PROBE_CAPTURE "),
            std::vector<std::string>{"QAM_PREVIEW_PROBE_CAPTURE path=" + InData("qam-tactical-probe.png") +
                                     " exists=True"});
  // A name without "TacticalOperator" gets the general file.
  EXPECT_EQ(QamPreviewSceneProbe::CapturePathFor("UnitPreview"), InData("qam-preview-probe.png"));
}

// The capture is due at 1 s and its report at 3 s. The checks fall at 0.9 s (no file), 1.2 s (file
// but no report) and 3.3 s (report). The folder part of the path is dropped and the space becomes
// an underscore.
TEST_F(PreviewProbeTest, TheCaptureComponentWaitsItsDelayAndKeepsOnlyTheFileName) {
  auto* go = engine::GameObject::Create("Shot");
  auto capture = go->AddComponent<QamPreviewCaptureRuntime>();
  EXPECT_EQ(capture->outputPath, "/tmp/qam-preview.png");
  EXPECT_FLOAT_EQ(capture->delay, 3.0f);
  capture->outputPath = "../../elsewhere/shot one.png";
  capture->delay = 1.0f;
  RunFor(0.9);
  EXPECT_FALSE(std::filesystem::exists(InData("shot_one.png")));
  RunFor(0.3);
  EXPECT_TRUE(std::filesystem::exists(InData("shot_one.png")));
  EXPECT_EQ(Lines("QAM_PREVIEW_CAPTURE ").size(), 0u);
  RunFor(2.1);
  EXPECT_EQ(Lines("QAM_PREVIEW_CAPTURE "),
            std::vector<std::string>{"QAM_PREVIEW_CAPTURE path=" + InData("shot_one.png") + " exists=True"});
}

// Covers how PathFor reduces any name to one plain file name in the chosen folder.
TEST_F(PreviewProbeTest, ReviewFileNamesStayInTheirFolder) {
  struct Case {
    const char* name;
    const char* file;
  };
  // Both slash kinds separate folders. An empty last part becomes "capture.png", and ".." is
  // wrapped as "capture" + ".." + ".png". Each byte outside ASCII turns into an underscore, so the
  // two-byte é gives two.
  for (const Case& c : {Case{"zor-match-runtime.png", "zor-match-runtime.png"}, Case{"/etc/passwd", "passwd"},
                        Case{"a\\..\\b.png", "b.png"}, Case{"..", "capture...png"}, Case{"x/", "capture.png"},
                        Case{"zor-\xC3\xA9t\xC3\xA9-runtime.png", "zor-__t__-runtime.png"}}) {
    EXPECT_EQ(ReviewCaptureFiles::PathFor(c.name), InData(c.file)) << c.name;
  }
  ReviewCaptureFiles::SetFolder("/some/capture/dir");
  EXPECT_EQ(ReviewCaptureFiles::PathFor("a.png"), "/some/capture/dir/a.png");
  // An empty folder brings back the default data folder; it also undoes the override.
  ReviewCaptureFiles::SetFolder("");
  EXPECT_EQ(ReviewCaptureFiles::PathFor("a.png"), InData("a.png"));
}

}  // namespace
}  // namespace Zor::DebugTools
