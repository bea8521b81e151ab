/*
 * Checks that the registered soldier can be loaded, instantiated and measured as promised: height,
 * width, named parts and a single collider on the root. The fixture registers the content afresh
 * for each test and clears the registry afterwards.
 */
#include "content/LobbyPreviewContent.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/math/Bounds.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "engine/testing/EngineTest.h"

namespace Zor::Content {
namespace {

class LobbyPreviewContentTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterLobbyPreviewContent();
  }
  void TearDown() override {
    // The registry is emptied while the engine fixture is still up, the reverse of the order in
    // SetUp.
    engine::Resources::Clear();
    EngineTest::TearDown();
  }
};

TEST_F(LobbyPreviewContentTest, TheSoldierIsA1Point8MetreHumanoidWithRenderersAndACollider) {
  auto model = engine::Resources::LoadTemplate(kJackalOperatorPath);
  ASSERT_TRUE(model);
  engine::GameObject* soldier = engine::Instantiate(model);
  ASSERT_NE(soldier, nullptr);
  const auto renderers = soldier->GetComponentsInChildren<engine::Renderer>(true);
  ASSERT_GE(renderers.size(), 8u);
  // Starting from a real renderer's box rather than an empty one keeps the origin out of the
  // union, so the check on the lowest point tests the parts themselves.
  engine::Bounds bounds = renderers.front()->bounds();
  for (auto* r : renderers) bounds.Encapsulate(r->bounds());
  EXPECT_NEAR(bounds.min().y, 0.0f, 1e-3f) << "feet on the origin";
  EXPECT_NEAR(bounds.max().y, kJackalOperatorHeight, 1e-3f);
  EXPECT_LT(bounds.size().x, 0.9f);
  for (const char* part : {"Head", "Torso", "Legs", "Arm_L", "Arm_R"})
    EXPECT_NE(soldier->transform()->Find(part), nullptr) << part;
  const auto colliders = soldier->GetComponentsInChildren<engine::Collider>(true);
  ASSERT_EQ(colliders.size(), 1u);
  EXPECT_EQ(colliders.front()->gameObject(), soldier);
  EXPECT_TRUE(colliders.front()->enabled());
}

}  // namespace
}  // namespace Zor::Content
