/*
 * Tests environment settings, lights, quality levels, scalable buffers, screen capture and batch
 * mode through their public calls. The tests count on starting from defaults, since they expect
 * exact counters and initial values. RestartApplication is used where the point is what a new
 * application forgets or keeps: the environment settings go back to their defaults, the batch flag
 * stays. The capture tests read pixels back, one through a PNG file and the other directly.
 */
#include "engine/render/RenderSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Engine.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/PngCodec.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/ScalableBufferManager.h"
#include "engine/render/ScreenCapture.h"
#include "engine/render/Shader.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

class RenderSettingsTest : public testing::EngineTest {};

TEST_F(RenderSettingsTest, EnvironmentSettingsRoundTripWithClamps) {
  EXPECT_EQ(RenderSettings::ambientMode(), AmbientMode::Skybox);
  EXPECT_FALSE(RenderSettings::fog());
  RenderSettings::SetAmbientMode(AmbientMode::Trilight);
  RenderSettings::SetAmbientSkyColor(Color(0.4f, 0.5f, 0.6f));
  RenderSettings::SetAmbientEquatorColor(Color(0.3f, 0.3f, 0.3f));
  RenderSettings::SetAmbientGroundColor(Color(0.1f, 0.1f, 0.1f));
  // Both intensities get out-of-range values on purpose: 12 must come back as 8 and -1 as 0.
  RenderSettings::SetAmbientIntensity(12.0f);
  RenderSettings::SetReflectionIntensity(-1.0f);
  RenderSettings::SetFog(true);
  RenderSettings::SetFogMode(FogMode::Linear);
  RenderSettings::SetFogStartDistance(30.0f);
  RenderSettings::SetFogEndDistance(400.0f);
  RenderSettings::SetFogColor(Color(0.7f, 0.8f, 0.9f));
  RenderSettings::SetFogDensity(0.002f);
  auto sky = std::make_shared<Material>(Shader::Find(Shader::kSkyboxProcedural), "QAM_DesertSky");
  RenderSettings::SetSkybox(sky);

  EXPECT_EQ(RenderSettings::ambientLight(), Color(0.4f, 0.5f, 0.6f)) << "the flat colour is the sky colour";
  EXPECT_EQ(RenderSettings::ambientEquatorColor(), Color(0.3f, 0.3f, 0.3f));
  EXPECT_FLOAT_EQ(RenderSettings::ambientIntensity(), 8.0f);
  EXPECT_FLOAT_EQ(RenderSettings::reflectionIntensity(), 0.0f);
  EXPECT_EQ(RenderSettings::fogMode(), FogMode::Linear);
  EXPECT_FLOAT_EQ(RenderSettings::fogEndDistance(), 400.0f);
  EXPECT_FLOAT_EQ(RenderSettings::fogDensity(), 0.002f);
  EXPECT_EQ(RenderSettings::skybox(), sky);
  RenderSettings::UpdateEnvironment();
  RenderSettings::UpdateEnvironment();
  EXPECT_EQ(RenderSettings::environmentUpdateCount(), 2);

  // Per-application state is dropped here, both the fog switched on above and the two counted
  // updates.
  RestartApplication();
  EXPECT_FALSE(RenderSettings::fog()) << "a fresh application starts from the defaults";
  EXPECT_EQ(RenderSettings::environmentUpdateCount(), 0);
}

TEST_F(RenderSettingsTest, SunAndFirstActiveDirectionalLight) {
  EXPECT_EQ(Light::FirstActiveDirectional(), nullptr);
  Light* point = GameObject::Create("Lamp")->AddComponent<Light>();
  Light* off = GameObject::Create("Off")->AddComponent<Light>();
  off->SetType(LightType::Directional);
  // This light is created before the sun and has the right type, so its disabled state is what
  // must make the search pass over it.
  off->SetEnabled(false);
  Light* sun = GameObject::Create("Sun")->AddComponent<Light>();
  sun->SetType(LightType::Directional);
  sun->SetShadows(LightShadows::Soft);
  EXPECT_EQ(Light::FirstActiveDirectional(), sun);
  (void)point;

  EXPECT_EQ(RenderSettings::sun(), nullptr);
  RenderSettings::SetSun(sun);
  EXPECT_EQ(RenderSettings::sun(), sun);
  // The sun setting is not cleared by hand; destroying the object that carries the light must be
  // enough.
  DestroyImmediate(sun->gameObject());
  EXPECT_EQ(RenderSettings::sun(), nullptr) << "a destroyed sun reads as none";

  Light* spot = GameObject::Create("Spot")->AddComponent<Light>();
  spot->SetType(LightType::Spot);
  spot->SetSpotAngle(500.0f);
  // The inner angle is limited by the outer one, already cut from 500 to 179, so 200 becomes 179
  // too.
  spot->SetInnerSpotAngle(200.0f);
  spot->SetShadowStrength(2.0f);
  spot->SetIntensity(-3.0f);
  EXPECT_FLOAT_EQ(spot->spotAngle(), 179.0f);
  EXPECT_FLOAT_EQ(spot->innerSpotAngle(), 179.0f);
  EXPECT_FLOAT_EQ(spot->shadowStrength(), 1.0f);
  EXPECT_FLOAT_EQ(spot->intensity(), 0.0f);
  // Narrowing the outer cone must pull the inner angle down with it, from 179 to 20.
  spot->SetSpotAngle(20.0f);
  EXPECT_FLOAT_EQ(spot->innerSpotAngle(), 20.0f) << "the inner cone never exceeds the outer";
}

TEST_F(RenderSettingsTest, QualityLevelsLoadTheirSettingsAndSingleValuesChangeOnlyTheCurrentOnes) {
  EXPECT_EQ(QualitySettings::names(), (std::vector<std::string>{"Low", "Medium", "High"}));
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 2);
  QualitySettings::SetQualityLevel(0);
  EXPECT_EQ(QualitySettings::shadows(), ShadowQuality::Disable);
  QualitySettings::SetShadows(ShadowQuality::HardOnly);
  // This value and the next two need correcting: 3 samples round down to 2, 9 blanks clamp to 4
  // and limit 7 clamps to 3.
  QualitySettings::SetAntiAliasing(3);
  QualitySettings::SetVSyncCount(9);
  QualitySettings::SetGlobalTextureMipmapLimit(7);
  QualitySettings::SetTargetFrameRate(45);
  QualitySettings::SetShadowDistance(45.0f);
  QualitySettings::SetLodBias(1.35f);
  QualitySettings::SetAnisotropicFiltering(AnisotropicFiltering::ForceEnable);
  QualitySettings::SetRealtimeReflectionProbes(true);
  QualitySettings::SetSoftParticles(true);
  EXPECT_EQ(QualitySettings::shadows(), ShadowQuality::HardOnly);
  EXPECT_EQ(QualitySettings::antiAliasing(), 2);
  EXPECT_EQ(QualitySettings::vSyncCount(), 4);
  EXPECT_EQ(QualitySettings::globalTextureMipmapLimit(), 3);
  EXPECT_EQ(QualitySettings::targetFrameRate(), 45);
  EXPECT_FLOAT_EQ(QualitySettings::lodBias(), 1.35f);
  EXPECT_TRUE(QualitySettings::softParticles());

  // Level 0 is already current, yet selecting it again must discard the shadow setting edited
  // above.
  QualitySettings::SetQualityLevel(0);
  EXPECT_EQ(QualitySettings::shadows(), ShadowQuality::Disable) << "switching reloads the level";
  EXPECT_EQ(QualitySettings::targetFrameRate(), 45) << "the frame rate is not part of a level";
  QualitySettings::SetQualityLevel(5);
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 2);
  EXPECT_TRUE(log().Contains("level 5 does not exist", LogType::Warning));
  // Three switches: level 0, level 0 again, and 5 taken as 2. The clamped one counts as well.
  EXPECT_EQ(QualitySettings::levelSwitchCount(), 3);

  // An empty list sets the index to -1, and the switch that follows returns before it can clamp or
  // count.
  QualitySettings::SetLevels({}, 0);
  EXPECT_EQ(QualitySettings::count(), 0);
  QualitySettings::SetQualityLevel(1);
  EXPECT_EQ(QualitySettings::GetQualityLevel(), -1) << "no levels: nothing to switch";
}

TEST_F(RenderSettingsTest, ScalableBuffersClampTheirFactors) {
  EXPECT_FLOAT_EQ(ScalableBufferManager::widthScaleFactor(), 1.0f);
  ScalableBufferManager::ResizeBuffers(0.72f, 0.86f);
  EXPECT_FLOAT_EQ(ScalableBufferManager::widthScaleFactor(), 0.72f);
  EXPECT_FLOAT_EQ(ScalableBufferManager::heightScaleFactor(), 0.86f);
  // Each factor has its own limits: 3 comes back as 1, and 0 comes back as 0.05.
  ScalableBufferManager::ResizeBuffers(3.0f, 0.0f);
  EXPECT_FLOAT_EQ(ScalableBufferManager::widthScaleFactor(), 1.0f);
  EXPECT_FLOAT_EQ(ScalableBufferManager::heightScaleFactor(), 0.05f);
  EXPECT_EQ(ScalableBufferManager::resizeCount(), 2);
}

TEST_F(RenderSettingsTest, ScreenCaptureWritesTheClearColourOfTheScreenSize) {
  Screen::SetResolution(64, 32);
  Camera* cam = GameObject::Create("Cam")->AddComponent<Camera>();
  // The tag makes this the main camera, whose background fills the picture. Its alpha of 0 must
  // still come out as 255.
  cam->gameObject()->SetTag("MainCamera");
  cam->SetBackgroundColor(Color(1, 0, 0, 0));
  const std::string path = (std::filesystem::path(dataPath()) / "shots" / "capture.png").string();
  ASSERT_TRUE(ScreenCapture::CaptureScreenshot(path));
  EXPECT_TRUE(log().Contains("capture of the overlays", LogType::Log));
  EXPECT_EQ(ScreenCapture::captureCount(), 1);

  std::ifstream in(path, std::ios::binary);
  // The extra parentheses keep the compiler from reading this line as a function declaration.
  // Binary mode above keeps the PNG bytes unchanged.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  DecodedImage image;
  std::string error;
  ASSERT_TRUE(PngCodec::Decode(bytes, image, error)) << error;
  EXPECT_EQ(image.width, 64);
  EXPECT_EQ(image.height, 32);
  EXPECT_EQ(image.pixels[0], Color32(255, 0, 0, 255)) << "the main camera's background, opaque";

  // The second capture goes to the same path, so the file read next must hold the new image, 64
  // times 2 pixels wide.
  ASSERT_TRUE(ScreenCapture::CaptureScreenshot(path, 2));
  std::ifstream again(path, std::ios::binary);
  const std::string big((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(PngCodec::Decode(big, image, error));
  EXPECT_EQ(image.width, 128) << "super-size";
  EXPECT_FALSE(ScreenCapture::CaptureScreenshot(""));
  EXPECT_TRUE(log().Contains("cannot write", LogType::Error));
}

TEST_F(RenderSettingsTest, ScreenCapturePaintersDrawInOrderOverTheClearColour) {
  Screen::SetResolution(8, 4);
  std::vector<float> scales;
  // This painter refers to the local scales, so it must not run once the test has returned; it is
  // removed further down.
  const int first = ScreenCapture::AddPainter([&](DecodedImage& image, float scale) {
    scales.push_back(scale);
    image.pixels[0] = Color32(0, 255, 0, 255);
  });
  ScreenCapture::AddPainter([](DecodedImage& image, float) {
    // Blue is painted only if the first painter's green is already there, so pixel 1 proves the
    // order of the two calls.
    if (image.pixels[0] == Color32(0, 255, 0, 255)) image.pixels[1] = Color32(0, 0, 255, 255);
  });
  DecodedImage image = ScreenCapture::CapturePixels();
  ASSERT_EQ(image.width, 8);
  ASSERT_EQ(image.height, 4);
  EXPECT_EQ(image.pixels[0], Color32(0, 255, 0, 255));
  EXPECT_EQ(image.pixels[1], Color32(0, 0, 255, 255)) << "the second painter sees the first one's pixels";
  EXPECT_EQ(image.pixels[2], Color32(0, 0, 0, 255)) << "black without a main camera";
  EXPECT_EQ(ScreenCapture::captureCount(), 0) << "the pixels-only form writes and counts nothing";

  image = ScreenCapture::CapturePixels(3);
  EXPECT_EQ(image.width, 24);
  // The first painter ran once per capture, with the default scale and then with 3.
  ASSERT_EQ(scales.size(), 2u);
  EXPECT_FLOAT_EQ(scales[1], 3.0f);

  ScreenCapture::RemovePainter(first);
  // Removing an id that neither painter was given must do no harm.
  ScreenCapture::RemovePainter(12345);
  image = ScreenCapture::CapturePixels();
  EXPECT_EQ(image.pixels[0], Color32(0, 0, 0, 255));
  // Still two entries, so the removed painter was not called for the third capture.
  EXPECT_EQ(scales.size(), 2u);
}

TEST_F(RenderSettingsTest, BatchModeIsAProcessFlag) {
  EXPECT_FALSE(Graphics::isBatchMode());
  Graphics::SetBatchMode(true);
  RestartApplication();
  EXPECT_TRUE(Graphics::isBatchMode());
  // The flag outlives applications, so it is put back by hand; otherwise later tests in the same
  // process would start in batch mode.
  Graphics::SetBatchMode(false);
}

}  // namespace
}  // namespace engine
