/*
 * Checks camera lookup, the point mappings, the pixel space, the matrices, render counting and
 * cloning. The mappings are tested three ways: by round trips over a table of camera poses, by
 * hand-worked screen edges, and against the product of the projection and view matrices. Tests
 * build their cameras through MakeCamera, and the lookup tests depend on the order in which they
 * do so.
 */
#include "engine/render/Camera.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Screen.h"
#include "engine/render/RenderTexture.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

class CameraTest : public testing::EngineTest {
 protected:
  // A null tag leaves the new object's tag as it was created, which the lookup tests use for a
  // camera that must not become main.
  Camera* MakeCamera(const char* name, const char* tag = nullptr) {
    GameObject* go = GameObject::Create(name);
    if (tag) go->SetTag(tag);
    return go->AddComponent<Camera>();
  }
};

// Removes from v its part along the ray and measures the rest, which is right only for a unit
// direction. From the origin along +z, point (3, 4, 7) leaves (3, 4, 0), so 5. Points behind the
// origin are measured against the extended line as well, so callers must check separately that the
// point lies ahead.
float DistanceToRay(const Ray& ray, const Vector3& p) {
  const Vector3 v = p - ray.origin;
  return (v - ray.direction * Vector3::Dot(v, ray.direction)).magnitude();
}

TEST_F(CameraTest, MainIsTheFirstEnabledTaggedCameraOnAnActiveObject) {
  Camera* untagged = MakeCamera("Untagged");
  EXPECT_EQ(Camera::main(), nullptr) << "an untagged camera is never main";

  Camera* disabled = MakeCamera("Disabled", "MainCamera");
  disabled->SetEnabled(false);
  Camera* inactive = MakeCamera("Inactive", "MainCamera");
  inactive->gameObject()->SetActive(false);
  EXPECT_EQ(Camera::main(), nullptr);

  Camera* first = MakeCamera("First", "MainCamera");
  Camera* second = MakeCamera("Second", "MainCamera");
  EXPECT_EQ(Camera::main(), first);
  first->SetEnabled(false);
  EXPECT_EQ(Camera::main(), second);
  // This camera was created before Second, so it takes over as soon as its object is active; First
  // is still disabled here.
  inactive->gameObject()->SetActive(true);
  EXPECT_EQ(Camera::main(), inactive) << "creation order decides";

  DestroyImmediate(inactive->gameObject());
  EXPECT_EQ(Camera::main(), second);
  (void)untagged;
}

TEST_F(CameraTest, AllCamerasListsEnabledOnesOrEveryLiveOne) {
  Camera* a = MakeCamera("A");
  Camera* b = MakeCamera("B");
  Camera* c = MakeCamera("C");
  b->SetEnabled(false);
  c->gameObject()->SetActive(false);
  EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{a}));
  EXPECT_EQ(Camera::allCamerasCount(), 1);
  // B is disabled and C sits on an inactive object, so this covers both reasons for being left out
  // of the default list.
  EXPECT_EQ(Camera::allCameras(true), (std::vector<Camera*>{a, b, c}));
}

// One pose and one world point. The point must lie beyond the near plane, or the check that it is
// ahead on the ray fails.
struct ProjectionCase {
  const char* name;
  Vector3 cameraPosition;
  Vector3 cameraEuler;
  bool orthographic;
  Vector3 world;
};

class CameraProjectionTest : public CameraTest, public ::testing::WithParamInterface<ProjectionCase> {};

TEST_P(CameraProjectionTest, WorldToScreenAndBackRoundTrips) {
  const ProjectionCase& pc = GetParam();
  Camera* cam = MakeCamera("Cam", "MainCamera");
  cam->SetFieldOfView(60.0f);
  cam->SetOrthographic(pc.orthographic);
  cam->transform()->SetPosition(pc.cameraPosition);
  cam->transform()->SetEulerAngles(pc.cameraEuler);

  const Vector3 screen = cam->WorldToScreenPoint(pc.world);
  // Depth is worked out from the forward axis alone, so it does not repeat the inverse rotation
  // used by the mapping under test.
  const float depth = Vector3::Dot(pc.world - pc.cameraPosition, cam->transform()->forward());
  EXPECT_NEAR(screen.z, depth, 1e-3f) << "z is the distance in front of the camera";

  const Vector3 back = cam->ScreenToWorldPoint(screen);
  EXPECT_NEAR(Vector3::Distance(back, pc.world), 0.0f, 2e-3f);

  const Ray ray = cam->ScreenPointToRay(screen);
  EXPECT_NEAR(DistanceToRay(ray, pc.world), 0.0f, 2e-3f) << "the ray through the pixel passes through the point";
  EXPECT_GT(Vector3::Dot(pc.world - ray.origin, ray.direction), 0.0f) << "the point lies ahead on the ray";
  // The default near distance of 0.3 is above the 0.01 perspective floor, so the ray origin can be
  // compared with nearClipPlane directly.
  EXPECT_NEAR(Vector3::Dot(ray.origin - pc.cameraPosition, cam->transform()->forward()), cam->nearClipPlane(), 1e-4f)
      << "the ray starts on the near plane";
}

// The poses add one difficulty at a time: a centred point, one off axis, a turned camera, then
// roll. The last looks straight down from height 10 without perspective, so its expected depth is
// 10.
INSTANTIATE_TEST_SUITE_P(Points, CameraProjectionTest,
                         ::testing::Values(ProjectionCase{"Ahead", {0, 0, 0}, {0, 0, 0}, false, {0, 0, 10}},
                                           ProjectionCase{"OffAxis", {0, 0, 0}, {0, 0, 0}, false, {3, -2, 7}},
                                           ProjectionCase{"Turned", {5, 2, -4}, {20, 135, 0}, false, {1, 1, -9}},
                                           ProjectionCase{"Rolled", {-1, 3, 2}, {-10, 40, 25}, false, {4, 0, 12}},
                                           ProjectionCase{"Orthographic", {0, 10, 0}, {90, 0, 0}, true, {2, 0, -3}}),
                         [](const ::testing::TestParamInfo<ProjectionCase>& info) {
                           // GoogleTest builds the test name from this, so names must be unique
                           // and free of spaces and dashes.
                           return std::string(info.param.name);
                         });

TEST_F(CameraTest, SixtyDegreeViewMapsTheFrustumEdgesToTheScreenEdges) {
  Screen::SetResolution(1600, 900);
  Camera* cam = MakeCamera("Cam");
  cam->SetFieldOfView(60.0f);
  // Half of the 60 degree vertical view: at depth 10 the view reaches 10 * tan30, about 5.77,
  // above and below the axis.
  const float tan30 = Mathf::Tan(30.0f * Mathf::Deg2Rad);

  const Vector3 centre = cam->WorldToScreenPoint({0, 0, 10});
  EXPECT_NEAR(centre.x, 800.0f, 1e-3f);
  EXPECT_NEAR(centre.y, 450.0f, 1e-3f);
  EXPECT_NEAR(centre.z, 10.0f, 1e-5f);

  const Vector3 top = cam->WorldToScreenPoint({0, 10 * tan30, 10});
  EXPECT_NEAR(top.y, 900.0f, 0.05f);
  // The field of view is vertical, so the half width is the half height times 1600 / 900, about
  // 10.26.
  const Vector3 right = cam->WorldToScreenPoint({10 * tan30 * 1600.0f / 900.0f, 0, 10});
  EXPECT_NEAR(right.x, 1600.0f, 0.05f);

  // The bottom centre pixel has viewport y 0, so its ray leans 30 degrees below forward.
  const Ray down = cam->ScreenPointToRay({800, 0, 0});
  EXPECT_NEAR(Vector3::Angle(down.direction, Vector3::forward()), 30.0f, 1e-3f);
  EXPECT_LT(down.direction.y, 0.0f);
}

TEST_F(CameraTest, ViewportRectAndTargetTextureSetThePixelSpace) {
  Camera* cam = MakeCamera("Cam");
  cam->SetRect(Rect(0.5f, 0.0f, 0.5f, 1.0f));
  // No resolution is set here, so the numbers rest on a starting screen of 1920 by 1080: the right
  // half begins at 960 and is 960 wide.
  EXPECT_EQ(cam->pixelRect(), Rect(960, 0, 960, 1080));
  EXPECT_NEAR(cam->aspect(), 960.0f / 1080.0f, 1e-6f);
  // A point on the axis falls in the middle of the rect, not of the screen: 960 + 0.5 * 960 =
  // 1440.
  EXPECT_NEAR(cam->WorldToScreenPoint({0, 0, 5}).x, 1440.0f, 1e-3f);

  auto rt = std::make_shared<RenderTexture>(256, 128, 16, RenderTextureFormat::RGB565);
  cam->SetTargetTexture(rt);
  // The edges run from -1 to 2 and clamp to 0 and 1. Clamping the width alone would not move the
  // left edge.
  cam->SetRect(Rect(-1.0f, 0.0f, 3.0f, 1.0f));
  EXPECT_EQ(cam->rect(), Rect(0, 0, 1, 1)) << "viewport edges are clamped";
  EXPECT_EQ(cam->pixelWidth(), 256);
  // The texture now replaces the screen as the pixel source: 256 / 128 = 2.
  EXPECT_NEAR(cam->aspect(), 2.0f, 1e-6f);
  cam->SetAspect(1.0f);
  EXPECT_NEAR(cam->aspect(), 1.0f, 1e-6f);
  cam->ResetAspect();
  EXPECT_NEAR(cam->aspect(), 2.0f, 1e-6f);
}

TEST_F(CameraTest, MatricesAgreeWithThePointMappings) {
  Camera* cam = MakeCamera("Cam");
  cam->transform()->SetPosition({2, 3, -4});
  cam->transform()->SetEulerAngles({15, 30, 0});
  for (bool ortho : {false, true}) {
    cam->SetOrthographic(ortho);
    const Vector3 world(4, 1, 6);
    // Clip space runs from -1 to 1 and the viewport from 0 to 1, hence (ndc + 1) / 2 below; 0
    // becomes 0.5.
    const Vector3 ndc = (cam->projectionMatrix() * cam->worldToCameraMatrix()).MultiplyPoint(world);
    const Vector3 viewport = cam->WorldToViewportPoint(world);
    EXPECT_NEAR((ndc.x + 1) / 2, viewport.x, 1e-4f) << "ortho " << ortho;
    EXPECT_NEAR((ndc.y + 1) / 2, viewport.y, 1e-4f) << "ortho " << ortho;
    EXPECT_NEAR(-cam->worldToCameraMatrix().MultiplyPoint3x4(world).z, viewport.z, 1e-4f)
        << "camera space looks down -z";
  }
}

TEST_F(CameraTest, RenderCountsAndCreatesTheTargetTexture) {
  Camera* cam = MakeCamera("Cam");
  auto rt = std::make_shared<RenderTexture>(64, 64, 24);
  // Building the texture object does not create it; the camera's first render has to.
  EXPECT_FALSE(rt->IsCreated());
  cam->SetTargetTexture(rt);
  cam->Render();
  cam->Render();
  EXPECT_EQ(cam->renderCount(), 2);
  EXPECT_EQ(rt->renderCount(), 2);
  EXPECT_TRUE(rt->IsCreated());
}

TEST_F(CameraTest, ClonesCarryTheSettings) {
  Camera* cam = MakeCamera("Cam", "MainCamera");
  // The values set here differ from the defaults, so a clone that merely kept a new camera's
  // settings would fail.
  cam->SetFieldOfView(42.0f);
  cam->SetOrthographic(true);
  cam->SetCullingMask(1 << 3);
  cam->SetClearFlags(CameraClearFlags::SolidColor);
  GameObject* copy = Instantiate(cam->gameObject());
  auto* c = copy->GetComponent<Camera>();
  ASSERT_NE(c, nullptr);
  EXPECT_FLOAT_EQ(c->fieldOfView(), 42.0f);
  EXPECT_TRUE(c->orthographic());
  EXPECT_EQ(c->cullingMask(), 1 << 3);
  EXPECT_EQ(c->clearFlags(), CameraClearFlags::SolidColor);
}

}  // namespace
}  // namespace engine
