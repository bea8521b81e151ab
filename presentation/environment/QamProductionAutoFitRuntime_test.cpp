/*
 * Exercises the fitting functions on simple box models whose sizes are known exactly, so expected
 * scales and foot positions can be worked out by hand. The fixture builds an owner, a named model
 * under it and a box under that, because the fit changes the model while measuring the renderers
 * below it. The tests call the static functions directly and don't start the persistent service or
 * its timed passes. Together they cover the scale arithmetic, the choice of axis, standing up,
 * foot alignment and one complete pass.
 */
#include "presentation/environment/QamProductionAutoFitRuntime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/physics/PrimitiveType.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderPrimitives.h"
#include "engine/render/Renderer.h"
#include "engine/testing/EngineTest.h"
#include "presentation/environment/QamAutoFitApplied.h"

namespace Zor::Presentation {
namespace {

using engine::Vector3;
using Fit = QamProductionAutoFitRuntime;

class QamProductionAutoFitRuntimeTest : public engine::testing::EngineTest {
 protected:
  // An owner at `origin` with a model child `name` holding one box of `size` whose bottom sits `bottom` m from the
  // owner's origin.
  static engine::GameObject* Model(const char* name, const Vector3& size, const Vector3& origin = {},
                                   float bottom = 0.0f) {
    engine::GameObject* owner = engine::GameObject::Create("Owner");
    owner->transform()->SetPosition(origin);
    engine::GameObject* model = engine::GameObject::Create(name, owner->transform());
    engine::GameObject* box = engine::GameObject::Create("Box", model->transform());
    // The cube is centred on its own origin, so raising it by half its height puts its underside
    // at `bottom`: a 1.9 m box with bottom 0 is centred at 0.95.
    box->transform()->SetLocalPosition({0, bottom + size.y * 0.5f, 0});
    box->transform()->SetLocalScale(size);
    engine::RenderPrimitives::AddRenderer(box, engine::PrimitiveType::Cube);
    return model;
  }
  static engine::Bounds BoundsOf(const engine::GameObject& model) {
    engine::Bounds b;
    // A model without an enabled renderer fails the test here, before its unset bounds can mislead
    // a later comparison.
    EXPECT_TRUE(Fit::TryGetWorldBounds(model, b));
    return b;
  }
};

TEST_F(QamProductionAutoFitRuntimeTest, NormalizeScaleSteps) {
  struct Row {
    float current, target, min, max, expected;
  };
  // In order: plain halving; 1% off, inside the dead band; 2% off, applied; 0.001 raised to the
  // minimum 0.05; 1350 cut to the maximum 25; then three sizes not above 0.001, which leave the
  // scale alone.
  for (const Row& r : {Row{2.0f, 1.0f, 0.05f, 20.0f, 0.5f}, Row{1.0f, 1.01f, 0.05f, 20.0f, 1.0f},
                       Row{1.0f, 1.02f, 0.05f, 20.0f, 1.02f}, Row{100.0f, 0.1f, 0.05f, 20.0f, 0.05f},
                       Row{0.01f, 13.5f, 0.02f, 25.0f, 25.0f}, Row{0.001f, 1.0f, 0.05f, 20.0f, 1.0f},
                       Row{0.0f, 1.0f, 0.05f, 20.0f, 1.0f}, Row{-1.0f, 1.0f, 0.05f, 20.0f, 1.0f}}) {
    engine::Transform* t = engine::GameObject::Create("T")->transform();
    // Starting from 2 instead of 1 tells multiplying the existing scale apart from overwriting it.
    t->SetLocalScale({2, 2, 2});
    Fit::NormalizeScale(*t, r.current, r.target, r.min, r.max);
    EXPECT_NEAR(t->localScale().x, 2.0f * r.expected, 1e-4f) << r.current << " -> " << r.target;
  }
}

TEST_F(QamProductionAutoFitRuntimeTest, SizesByAxisAndOnlyEnabledRenderersCount) {
  // The height is the largest extent and the depth exceeds the width, so XZ has to give 2 by
  // ignoring the height.
  const engine::Bounds b(Vector3::zero(), {1.0f, 3.0f, 2.0f});
  EXPECT_EQ(Fit::SizeForAxis(b, Fit::Axis::Y), 3.0f);
  EXPECT_EQ(Fit::SizeForAxis(b, Fit::Axis::XZ), 2.0f);
  EXPECT_EQ(Fit::SizeForAxis(b, Fit::Axis::Max), 3.0f);
  engine::GameObject* model = Model("QAM_PRODUCTION_PLANE", {20, 3, 10});
  engine::Bounds bounds;
  // The box is the model's sole renderer, so disabling it leaves nothing to measure and the call
  // must report false.
  model->GetComponentInChildren<engine::Renderer>()->SetEnabled(false);
  EXPECT_FALSE(Fit::TryGetWorldBounds(*model, bounds));
}

TEST_F(QamProductionAutoFitRuntimeTest, ALyingCharacterStandsUpAndIsScaledToHeight) {
  // 1.0 m wide, 0.4 m high and 1.9 m deep: lies along depth.
  engine::GameObject* lying = Model("QAM_PRODUCTION_CHARACTER", {1.0f, 0.4f, 1.9f}, {5, 0, 0}, -0.2f);
  // 0.5 x 1.9 x 0.4: upright, only scaled.
  engine::GameObject* upright = Model("QAM_PRODUCTION_CHARACTER", {0.5f, 1.9f, 0.4f}, {-5, 0, 0});
  // Lying along width.
  engine::GameObject* sideways = Model("QAM_PRODUCTION_CHARACTER", {2.0f, 0.4f, 0.5f}, {0, 0, 5});
  Fit::FitCharacters();

  const Vector3 lyingEuler = lying->transform()->localEulerAngles();
  // Euler angles may be read back as -90 or 270; adding 360 and taking the remainder maps both to
  // 270.
  EXPECT_NEAR(std::fmod(lyingEuler.x + 360.0f, 360.0f), 270.0f, 0.1f);
  // Once upright the model is 1.9 m tall, its former depth, and shrinks by 1.82 / 1.9 = 0.958.
  EXPECT_NEAR(BoundsOf(*lying).size().y, 1.82f, 0.01f);
  EXPECT_NEAR(BoundsOf(*lying).min().y, 0.0f, 0.01f);

  EXPECT_EQ(upright->transform()->localRotation(), engine::Quaternion::identity());
  EXPECT_NEAR(BoundsOf(*upright).size().y, 1.82f, 0.01f);
  EXPECT_NEAR(BoundsOf(*upright).min().y, 0.0f, 0.01f);

  EXPECT_NEAR(std::fmod(sideways->transform()->localEulerAngles().z + 360.0f, 360.0f), 270.0f, 0.1f);
  EXPECT_NEAR(BoundsOf(*sideways).size().y, 1.82f, 0.01f);
  for (engine::GameObject* m : {lying, upright, sideways}) EXPECT_NE(m->GetComponent<QamAutoFitApplied>(), nullptr);

  // A second pass leaves fitted models alone.
  const Vector3 scale = upright->transform()->localScale();
  const Vector3 position = upright->transform()->position();
  Fit::FitCharacters();
  // Exact equality holds because the second factor falls in the dead band and the scale isn't
  // written again. The foot shift has no such band, so the position check below allows a small
  // tolerance.
  EXPECT_EQ(upright->transform()->localScale(), scale);
  EXPECT_NEAR((upright->transform()->position() - position).magnitude(), 0.0f, 1e-4f);
}

TEST_F(QamProductionAutoFitRuntimeTest, FeetMoveOntoTheOwnerOnlyWithinTheGap) {
  // Bottoms 3 m and 2 m below the owner: after scaling (1.9 -> 1.82) the first stays 2.87 m low, the second rises.
  engine::GameObject* far = Model("QAM_PRODUCTION_CHARACTER", {0.5f, 1.9f, 0.4f}, {0, 10, 0}, -3.0f);
  engine::GameObject* near = Model("QAM_PRODUCTION_CHARACTER", {0.5f, 1.9f, 0.4f}, {4, 10, 0}, -2.0f);
  Fit::FitCharacters();
  EXPECT_NEAR(BoundsOf(*far).size().y, 1.82f, 0.01f);
  // Scaling works about the model's origin, which coincides with the owner's, so the 3 m gap
  // shrinks to 2.87 m. That is still beyond the 2.75 m limit, and the feet stay where they are.
  EXPECT_NEAR(BoundsOf(*far).min().y, 10.0f - 3.0f * 1.82f / 1.9f, 0.01f);
  // Here the gap shrinks from 2 m to 1.92 m, within the limit, so the model is lifted until its
  // feet meet the owner's height of 10.
  EXPECT_NEAR(BoundsOf(*near).min().y, 10.0f, 0.01f);
}

// One pass is enough because no factor reaches its limits: the plane needs 0.45, the parachute
// 1.4, the vehicle 0.739 and the weapon 1.583.
TEST_F(QamProductionAutoFitRuntimeTest, APassFitsEachKindToItsTarget) {
  engine::GameObject* plane = Model("QAM_PRODUCTION_PLANE", {30, 4, 24});
  engine::GameObject* canopy = Model("QAM_PRODUCTION_PARACHUTE", {2, 1, 3});
  engine::GameObject* car = Model("QAM_PRODUCTION_VEHICLE", {2, 1.5f, 4.6f});
  engine::GameObject* gun = Model("QAM_PRODUCTION_WEAPON", {0.06f, 0.1f, 0.6f});
  engine::GameObject* inactive = Model("QAM_PRODUCTION_WEAPON", {0.06f, 0.1f, 0.6f});
  // Inactive models are searched for and measured too, so this one must be scaled like the active
  // weapon.
  inactive->SetActive(false);
  engine::GameObject* hidden = Model("QAM_PRODUCTION_WEAPON", {0.06f, 0.1f, 0.6f});
  hidden->GetComponentInChildren<engine::Renderer>()->SetEnabled(false);
  Fit::ApplyAll();
  EXPECT_NEAR(Fit::SizeForAxis(BoundsOf(*plane), Fit::Axis::XZ), 13.5f, 0.01f);
  EXPECT_NEAR(Fit::SizeForAxis(BoundsOf(*canopy), Fit::Axis::XZ), 4.2f, 0.01f);
  EXPECT_NEAR(Fit::SizeForAxis(BoundsOf(*car), Fit::Axis::XZ), 3.4f, 0.01f);
  EXPECT_NEAR(Fit::SizeForAxis(BoundsOf(*gun), Fit::Axis::Max), 0.95f, 0.01f);
  EXPECT_NEAR(inactive->transform()->localScale().x, 0.95f / 0.6f, 1e-3f);
  // With its renderer disabled the model has no bounds, so it is skipped before scaling and
  // tagging; the missing tag shows that skipped models aren't reported as fitted.
  EXPECT_EQ(hidden->transform()->localScale(), Vector3::one());
  EXPECT_EQ(hidden->GetComponent<QamAutoFitApplied>(), nullptr);
}

}  // namespace
}  // namespace Zor::Presentation
