/*
 * Checks the parts of the probe that need no relay: the switch, the ground search and the
 * placement of the player. Geometry is built from box slabs whose top height is given directly, so
 * the expected heights can be read off the calls. The switch and placement tests are tables whose
 * rows each set up their own state, and the placement rows also clean it up before the next one.
 */
#include "diagnostics/RelayTestProbe.h"

#include <gtest/gtest.h>

#include "diagnostics/QamStage16ProductionOnlineBootstrap.h"
#include "diagnostics/QamStage5LocalTestBootstrap.h"
#include "engine/os/Environment.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/testing/EngineTest.h"

namespace Zor::DebugTools {
namespace {

using engine::Vector3;

class RelayTestProbeTest : public engine::testing::EngineTest {
 protected:
  /// A box collider whose top face lies at `top`, centred on (x, z), under `parent`, turned `tilt` degrees about z.
  static engine::GameObject* Slab(engine::Transform* parent, float top, float x, float z, float tilt = 0,
                                  bool trigger = false) {
    auto* go = engine::GameObject::Create("Slab");
    if (parent) go->transform()->SetParent(parent, false);
    // The box is 1 high, so its centre lies half a unit below the top: top 0.2 puts it at -0.3.
    // The position is set in world space after parenting, so a parent's own place does not shift
    // the slab.
    go->transform()->SetPosition(Vector3(x, top - 0.5f, z));
    go->transform()->SetRotation(engine::Quaternion::Euler(0, 0, tilt));
    auto* box = go->AddComponent<engine::BoxCollider>().get();
    box->SetSize(Vector3(4, 1, 4));
    box->SetIsTrigger(trigger);
    return go;
  }
};

TEST_F(RelayTestProbeTest, OnlyExactlyOneSwitchesEitherProbeOn) {
  struct Case {
    const char* value;  // null: unset
    bool on;
  };
  // The padded values show that nothing is trimmed, and "01" that the text is compared, not a
  // number.
  for (const Case& c : {Case{"1", true}, Case{"true", false}, Case{" 1", false}, Case{"1 ", false},
                        Case{"", false}, Case{"01", false}, Case{nullptr, false}}) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    for (std::string_view variable : {QamStage5LocalTestBootstrap::kSwitchVariable,
                                      QamStage16ProductionOnlineBootstrap::kSwitchVariable}) {
      if (c.value)
        engine::Environment::Override(variable, c.value);
      else
        engine::Environment::Hide(variable);
    }
    EXPECT_EQ(QamStage5LocalTestBootstrap::Enabled(), c.on);
    EXPECT_EQ(QamStage16ProductionOnlineBootstrap::Enabled(), c.on);
  }
}

TEST_F(RelayTestProbeTest, GroundTakesTheHighestWalkableHitOfTheEnvironmentUpToFiveMetres) {
  auto* root = engine::GameObject::Create(std::string(RelayTestProbe::kEnvironmentRootName))->transform();
  // Starts at -1 so that the 0 checked below must have been written by the failed search.
  float y = -1;
  EXPECT_FALSE(RelayTestProbe::TryEnvironmentGround(root, -2, 40, y));
  EXPECT_EQ(y, 0);

  Slab(root, 0.2f, -2, 40);
  Slab(root, 6.0f, -2, 40);                           // a roof: too high
  Slab(root, 3.0f, -2, 40, 60.0f);                    // a steep slope: normal y 0.5
  Slab(root, 4.0f, -2, 40, 0, /*trigger=*/true);      // a trigger volume
  Slab(nullptr, 2.0f, -2, 40);                        // ground that is not the environment's
  // Five surfaces lie under the ray, and four are ruled out for different reasons: height, slope,
  // trigger and parentage. If one of those filters were lost, a higher value than 0.2 would win.
  EXPECT_TRUE(RelayTestProbe::TryEnvironmentGround(root, -2, 40, y));
  EXPECT_NEAR(y, 0.2f, 1e-4f);
  // The slabs are 4 wide around x -2, so the level ones reach from -4 to 0 and a ray at x 30
  // misses them.
  EXPECT_FALSE(RelayTestProbe::TryEnvironmentGround(root, 30, 40, y));

  // A walkable step at 4.5 m (nested deeper) wins over the floor.
  Slab(Slab(root, 9.0f, 50, 50)->transform(), 4.5f, -2, 40);
  // The outer slab stands at (50, 50), away from the ray, and serves just as a parent. The inner
  // one is within the 5 m limit and is found although it is a grandchild of the root.
  EXPECT_TRUE(RelayTestProbe::TryEnvironmentGround(root, -2, 40, y));
  EXPECT_NEAR(y, 4.5f, 1e-4f);
}

TEST_F(RelayTestProbeTest, PlacementTable) {
  struct Case {
    bool environment;
    bool secondSpot;
    Vector3 position;
    float yaw;
  };
  // Without an environment the height is the fallback 1.12; with ground at 0.2 it is 0.2 + 1.02 =
  // 1.22. The second spot changes z and the yaw but not the height.
  for (const Case& c : {Case{false, false, {-2, 1.12f, 40}, 0}, Case{true, false, {-2, 1.22f, 40}, 0},
                        Case{true, true, {-2, 1.22f, 44}, 180}}) {
    SCOPED_TRACE(testing::Message() << "environment " << c.environment << " second " << c.secondSpot);
    engine::GameObject* root = nullptr;
    if (c.environment) {
      root = engine::GameObject::Create(std::string(RelayTestProbe::kEnvironmentRootName));
      Slab(root->transform(), 0.2f, -2, 40);
      Slab(root->transform(), 0.2f, -2, 44);
    }
    auto* carrier = engine::GameObject::Create("Plane");
    // The carrier is far from both spots, so a player that was moved but still attached, or placed
    // relative to it, would fail the checks below.
    carrier->transform()->SetPosition(Vector3(100, 150, 100));
    auto* player = engine::GameObject::Create("Player");
    player->transform()->SetParent(carrier->transform(), false);
    auto* controller = player->AddComponent<engine::CharacterController>().get();
    RelayTestProbe::PlaceOnGround(*player, c.secondSpot);
    EXPECT_EQ(player->transform()->parent(), nullptr);
    // The controller is switched off during the move and must be on again afterwards.
    EXPECT_TRUE(controller->enabled());
    const Vector3 p = player->transform()->position();
    EXPECT_NEAR(p.x, c.position.x, 1e-4f);
    EXPECT_NEAR(p.y, c.position.y, 1e-4f);
    EXPECT_NEAR(p.z, c.position.z, 1e-4f);
    EXPECT_NEAR(player->transform()->eulerAngles().y, c.yaw, 1e-3f);
    engine::Destroy(player);
    engine::Destroy(carrier);
    if (root) engine::Destroy(root);
    // The step lets the destruction take effect, so the next row's search by name and its ray do
    // not meet this row's objects.
    Step();
  }
}

}  // namespace
}  // namespace Zor::DebugTools
