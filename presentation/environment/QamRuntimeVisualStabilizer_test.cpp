/*
 * Checks the fitting rules by calling Stabilize directly, and the timing of the passes by loading
 * scenes and letting engine time run. The models are plain cubes under a marker-named root, so
 * expected scales can be worked out by hand. Between them the tests cover the clamp, the stamp as
 * a once-only guard, retries for unmeasurable weapons, and the start and end of the pass series.
 */
#include "presentation/environment/QamRuntimeVisualStabilizer.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/core/Engine.h"
#include "engine/physics/PrimitiveType.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderPrimitives.h"
#include "engine/render/Renderer.h"
#include "engine/testing/EngineTest.h"
#include "presentation/environment/QamVisualFitStamp.h"

namespace Zor::Presentation {
namespace {

using engine::Vector3;
using Stabilizer = QamRuntimeVisualStabilizer;

class QamRuntimeVisualStabilizerTest : public engine::testing::EngineTest {
 protected:
  // The size goes on the child box while the root keeps scale one, so after a fit the root's local
  // scale equals the factor applied.
  static engine::GameObject* Model(const char* name, const Vector3& size, bool enabled = true) {
    engine::GameObject* model = engine::GameObject::Create(name);
    engine::GameObject* box = engine::GameObject::Create("Box", model->transform());
    box->transform()->SetLocalScale(size);
    engine::RenderPrimitives::AddRenderer(box, engine::PrimitiveType::Cube)->SetEnabled(enabled);
    return model;
  }
  static void Load(const char* scene) {
    engine::SceneManager::RegisterScene(scene, [] {});
    engine::SceneManager::LoadScene(scene);
  }
};

TEST_F(QamRuntimeVisualStabilizerTest, EachWeaponIsFittedOnceAndCharactersAreOnlyStamped) {
  engine::GameObject* gun = Model("QAM_PRODUCTION_WEAPON", {0.05f, 0.1f, 1.64f}, false);  // disabled counts too
  engine::GameObject* tiny = Model("QAM_PRODUCTION_WEAPON", {0.001f, 0.001f, 0.01f});    // factor capped at 20
  engine::GameObject* body = Model("QAM_PRODUCTION_CHARACTER", {0.5f, 3.0f, 0.4f});
  engine::GameObject* ground = Model("RuntimeSafetyGround", {100, 1, 100});
  Stabilizer::Stabilize();
  // The longest side is 1.64, so the factor is 0.82 / 1.64 = 0.5.
  EXPECT_NEAR(gun->transform()->localScale().z, 0.5f, 1e-4f);
  // 0.82 / 0.01 would be 82, which the clamp cuts to 20.
  EXPECT_NEAR(tiny->transform()->localScale().z, 20.0f, 1e-3f);
  EXPECT_EQ(body->transform()->localScale(), Vector3::one());
  for (engine::GameObject* m : {gun, tiny, body}) EXPECT_NE(m->GetComponent<QamVisualFitStamp>(), nullptr);
  EXPECT_FALSE(ground->GetComponentInChildren<engine::Renderer>()->enabled());

  // A scale set after fitting must survive the next pass, since the stamp rules out a second
  // measurement.
  gun->transform()->SetLocalScale({3, 3, 3});
  Stabilizer::Stabilize();
  EXPECT_EQ(gun->transform()->localScale(), Vector3(3, 3, 3));
  EXPECT_EQ(gun->GetComponents<QamVisualFitStamp>().size(), 1u);
  EXPECT_EQ(body->GetComponents<QamVisualFitStamp>().size(), 1u);
}

TEST_F(QamRuntimeVisualStabilizerTest, AWeaponWithoutFiniteBoundsIsTriedAgainEveryPass) {
  // Three ways to be unmeasurable: no renderer at all, a box at an infinite position, and a box of
  // zero size. The first two fail in TryBounds, the third at the 0.001 limit.
  engine::GameObject* empty = engine::GameObject::Create("QAM_PRODUCTION_WEAPON");
  engine::GameObject* broken = Model("QAM_PRODUCTION_WEAPON", {0.1f, 0.1f, 1.0f});
  broken->GetComponentInChildren<engine::Renderer>()->transform()->SetLocalPosition(
      {std::numeric_limits<float>::infinity(), 0, 0});
  engine::GameObject* flat = Model("QAM_PRODUCTION_WEAPON", {0.0f, 0.0f, 0.0f});
  for (int pass = 0; pass < 2; ++pass) {
    Stabilizer::Stabilize();
    for (engine::GameObject* m : {empty, broken, flat}) {
      EXPECT_EQ(m->GetComponent<QamVisualFitStamp>(), nullptr);
      EXPECT_EQ(m->transform()->localScale(), Vector3::one());
    }
  }
  // Back at a finite position, the same weapon is fitted by the next pass: its longest side is
  // 1.0, so the factor is 0.82.
  broken->GetComponentInChildren<engine::Renderer>()->transform()->SetLocalPosition(Vector3::zero());
  Stabilizer::Stabilize();
  EXPECT_NE(broken->GetComponent<QamVisualFitStamp>(), nullptr);
  EXPECT_NEAR(broken->transform()->localScale().x, 0.82f, 1e-4f);
}

TEST_F(QamRuntimeVisualStabilizerTest, TwentyFourPassesStartAtOnceInAMatch) {
  Load("Lobby");
  Step();
  Stabilizer::Bootstrap();
  // Bootstrap ran in the lobby, where the pass coroutine ends at its scene check, so a full second
  // changes nothing.
  engine::GameObject* lobbyGun = Model("QAM_PRODUCTION_WEAPON", {0.1f, 0.1f, 1.64f});
  RunFor(1.0);
  EXPECT_EQ(lobbyGun->GetComponent<QamVisualFitStamp>(), nullptr);

  Load("Match");
  Step();
  engine::GameObject* ground = Model("RuntimeSafetyGround", {100, 1, 100});
  // The ground is created after the load, so a later pass has to catch it; 0.21 s is just over one
  // interval.
  RunFor(0.21);
  EXPECT_FALSE(ground->GetComponentInChildren<engine::Renderer>()->enabled());
  // The passes stop 24 x 0.2 s after the load.
  RunFor(5.0);
  // The last pass begins 4.6 s after the first, well before this point, so nothing switches the
  // renderer off again.
  ground->GetComponentInChildren<engine::Renderer>()->SetEnabled(true);
  RunFor(1.0);
  EXPECT_TRUE(ground->GetComponentInChildren<engine::Renderer>()->enabled());
}

}  // namespace
}  // namespace Zor::Presentation
