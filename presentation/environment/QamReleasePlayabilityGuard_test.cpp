/*
 * Runs the playability guard frame by frame in small scenes built from the fixture's helpers, then
 * does the same for the full-screen runtime. A test first loads a named scene, then places terrain
 * and player, starts the guard through Bootstrap and steps a frame before it looks at renderers or
 * positions. Hiding is checked once on a fixed hierarchy and once against an independent model
 * under random changes. The position tests rely on the terrain's top lying at y = 0.
 */
#include "presentation/environment/QamReleasePlayabilityGuard.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderPrimitives.h"
#include "engine/testing/EngineTest.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "match/MatchParticipant.h"
#include "presentation/environment/QamMatchFullScreenRuntime.h"

namespace Zor::Presentation {
namespace {

using engine::Vector3;

class QamReleasePlayabilityGuardTest : public engine::testing::EngineTest {
 protected:
  // The scene's callback is empty, so a test meets only the objects it creates itself, and has to
  // create them after this call.
  void Load(const char* scene) {
    engine::SceneManager::RegisterScene(scene, [] {});
    engine::SceneManager::LoadScene(scene);
    Step();
  }
  // The body is kinematic, so gravity does not move it and a changed position comes from the
  // guard. A test that needs a real fall switches this off itself.
  static BattleRoyale::MatchParticipant* Player(const Vector3& p) {
    engine::GameObject* go = engine::GameObject::Create("LocalPlayer");
    go->transform()->SetPosition(p);
    go->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
    auto* participant = go->AddComponent<BattleRoyale::MatchParticipant>().get();
    participant->ConfigureAsLocalPlayer("You");
    return participant;
  }
  // The box is 1 high and centred at y = -0.5, so its top is y = 0 and a player's y is its height
  // above ground. It reaches 300 m from the origin along x and z, so there is still ground beneath
  // a player beyond the 235 m limit.
  static void Environment() {
    engine::GameObject* root = engine::GameObject::Create("QAM_PRODUCTION_ENVIRONMENT");
    engine::GameObject* terrain = engine::GameObject::Create("ENV_TERRAIN", root->transform());
    terrain->transform()->SetPosition({0, -0.5f, 0});
    terrain->AddComponent<engine::BoxCollider>()->SetSize({600, 1, 600});
  }
};

TEST_F(QamReleasePlayabilityGuardTest, TheLegacyRootsIncludeTheSafetyGroundAndAreHiddenEveryFrame) {
  EXPECT_EQ(QamReleasePlayabilityGuard::LegacyWorldRoots().size(), 17u);
  EXPECT_EQ(QamReleasePlayabilityGuard::LegacyWorldRoots()[0], "OldCrown_Interiors");
  EXPECT_EQ(QamReleasePlayabilityGuard::LegacyWorldRoots()[16], "RuntimeSafetyGround");
  Load("Match");
  engine::GameObject* ground = engine::GameObject::Create("RuntimeSafetyGround");
  engine::GameObject* child = engine::GameObject::Create("Tile", ground->transform());
  auto* renderer = engine::RenderPrimitives::AddRenderer(child, engine::PrimitiveType::Cube);
  child->SetActive(false);
  QamReleasePlayabilityGuard::Bootstrap();
  Step();
  EXPECT_FALSE(renderer->enabled());
  // Between these two frames nothing is created, renamed or reactivated; the renderer's own state
  // change is all that can tell the guard to hide it again.
  renderer->SetEnabled(true);
  Step();
  EXPECT_FALSE(renderer->enabled());
}

TEST_F(QamReleasePlayabilityGuardTest, HidingActsAsAWalkBelowEveryRootFoundEachFrameUnderRandomChanges) {
  // Random creations, renames, re-parentings, (de)activations, destructions and renderers switched on, with a frame
  // after each: every renderer below an object a root name finds is off then, and every other keeps what it was set
  // to, as a walk below every root found each frame leaves them.
  Load("Match");
  QamReleasePlayabilityGuard::Bootstrap();
  const auto& roots = QamReleasePlayabilityGuard::LegacyWorldRoots();
  // Three root names and two ordinary ones: objects often share a root name, and a rename can turn
  // a root into a plain object or back.
  const std::string_view names[] = {roots[0], roots[5], roots[16], "Street", "House"};
  std::vector<engine::Ref<engine::GameObject>> objects;
  std::vector<std::pair<engine::Ref<engine::MeshRenderer>, bool>> renderers;  // with the state each should have
  std::uint32_t seed = 777;
  // The fixed seed and wrapping 32-bit arithmetic make the numbers repeatable. The low 8 bits are
  // dropped because they repeat with short periods in such a generator. n must not be 0.
  const auto next = [&seed](std::uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  // Dead references go first, so the emptiness test also keeps next from being called with 0.
  const auto pick = [&]() -> engine::GameObject* {
    std::erase_if(objects, [](const auto& o) { return !o.valid(); });
    return objects.empty() ? nullptr : objects[next(static_cast<std::uint32_t>(objects.size()))].get();
  };
  int quietFrames = 0;
  for (int step = 0; step < 1500; ++step) {
    engine::GameObject* o = pick();
    switch (next(10)) {
      case 0:
      case 1: {
        engine::GameObject* made =
            engine::GameObject::Create(std::string(names[next(5)]), o && next(3) ? o->transform() : nullptr);
        objects.emplace_back(made);
        if (next(2))
          renderers.emplace_back(engine::RenderPrimitives::AddRenderer(made, engine::PrimitiveType::Cube), true);
        break;
      }
      case 2: {
        // Renderers destroyed with their objects must go before the loop below dereferences its
        // picks.
        std::erase_if(renderers, [](const auto& r) { return !r.first.valid(); });
        for (int k = 0; k < 3 && !renderers.empty(); ++k) {
          auto& [renderer, on] = renderers[next(static_cast<std::uint32_t>(renderers.size()))];
          renderer->SetEnabled(true);
          on = true;
        }
        break;
      }
      case 3:
        if (o) o->SetActive(!o->activeSelf());
        break;
      case 4:
        if (o) o->SetName(std::string(names[next(5)]));
        break;
      case 5: {
        engine::GameObject* parent = pick();
        // A parent below o would close the hierarchy into a loop. Without a parent, o moves to the
        // top level.
        if (o && (!parent || !parent->transform()->IsChildOf(o->transform()))) {
          o->transform()->SetParent(parent ? parent->transform() : nullptr);
        }
        break;
      }
      case 6:
        if (o && next(3) == 0) (next(2) ? engine::Destroy(o) : engine::DestroyImmediate(o));
        break;
      // Draws 7 to 9 change nothing, so the guard has to leave the right state on a frame without
      // news.
      default:
        ++quietFrames;
        break;
    }
    Step();
    // The expected state is worked out after the frame, through the same lookup by name, so of
    // several objects sharing a root name only the one Find returns counts. An entry set to false
    // stays false when its object leaves the root, until case 2 switches the renderer on again.
    for (const std::string_view name : roots) {
      if (engine::GameObject* root = engine::GameObject::Find(name)) {
        for (engine::Renderer* r : root->GetComponentsInChildren<engine::Renderer>(true)) {
          for (auto& entry : renderers) {
            if (entry.first.get() == r) entry.second = false;
          }
        }
      }
    }
    for (const auto& [renderer, on] : renderers) {
      if (renderer.valid())
        ASSERT_EQ(renderer->enabled(), on) << "step " << step << " " << renderer->gameObject()->name();
    }
    // Runs after the checks, so the guard first meets this destruction in the next frame.
    if (objects.size() > 60) engine::DestroyImmediate(objects.front().get());
  }
  // Three draws in ten are quiet, about 450 of 1500 steps.
  EXPECT_GT(quietFrames, 300);
}

TEST_F(QamReleasePlayabilityGuardTest, FarPlayersComeBackAndFallsReturnToTheLastSafePosition) {
  Load("Match");
  Environment();
  // 240 m is past the 235 m limit, and the pull back to 220 m runs along x alone, as z is 0.
  BattleRoyale::MatchParticipant* player = Player({240, 1, 0});
  QamReleasePlayabilityGuard::Bootstrap();
  Step();
  EXPECT_NEAR(player->transform()->position().x, 220.0f, 1e-3);
  EXPECT_NEAR(player->transform()->position().y, 1.0f, 1e-3);  // height kept; 1 m above ground is safe
  // Through the terrain to 5 m below it: back to the remembered point, 1.15 m above the ground, at rest.
  player->transform()->SetPosition({220, -5, 0});
  // A kinematic body would not be carried by its velocity, so the fall needs a dynamic one.
  player->GetComponent<engine::Rigidbody>()->SetIsKinematic(false);
  player->GetComponent<engine::Rigidbody>()->SetVelocity({0, -20, 0});
  Step();
  EXPECT_NEAR((player->transform()->position() - Vector3(220, 1.15f, 0)).magnitude(), 0.0f, 0.05f);
}

TEST_F(QamReleasePlayabilityGuardTest, WithoutASafePositionAFallLandsAtTheOrigin) {
  Load("Match");
  Environment();
  // The player starts below the terrain, so no safe position was stored before the guard's first
  // frame, and the fallback 1.5 m above the origin applies.
  BattleRoyale::MatchParticipant* player = Player({30, -5, 30});
  QamReleasePlayabilityGuard::Bootstrap();
  Step();
  EXPECT_NEAR((player->transform()->position() - Vector3(0, 1.5f, 0)).magnitude(), 0.0f, 0.05f);
}

TEST_F(QamReleasePlayabilityGuardTest, TheFullScreenRuntimeActsInTheMatchNotInTheLobby) {
  Load("Lobby");
  engine::GameObject* camObject = engine::GameObject::Create("Cam");
  auto* camera = camObject->AddComponent<engine::Camera>().get();
  camera->SetRect(engine::Rect(0, 0, 0.5f, 1));
  camObject->SetActive(false);  // inactive cameras are forced too
  BattleRoyale::QamMatchFullScreenRuntime::Bootstrap();
  RunFor(0.5);
  EXPECT_EQ(camera->rect().width, 0.5f);

  // Bootstrap is not called again: the instance started in the lobby has to take up work after the
  // scene change.
  Load("Match");
  engine::GameObject* matchCam = engine::GameObject::Create("MatchCam");
  auto* second = matchCam->AddComponent<engine::Camera>().get();
  second->SetRect(engine::Rect(0, 0, 0.5f, 1));
  second->SetFarClipPlane(300);
  engine::GameObject* canvasObject = engine::GameObject::Create("Hud");
  canvasObject->AddComponent<engine::Canvas>();
  auto* scaler = canvasObject->AddComponent<engine::CanvasScaler>().get();
  // The object carries no component of its own, so its name is what marks it for switching off.
  engine::GameObject* bars = engine::GameObject::Create("Letterbox");
  RunFor(0.25);
  EXPECT_EQ(second->rect().width, 1.0f);
  EXPECT_EQ(second->farClipPlane(), 1200.0f);
  EXPECT_EQ(second->clearFlags(), engine::CameraClearFlags::SolidColor);
  EXPECT_EQ(scaler->uiScaleMode(), engine::CanvasScaler::ScaleMode::ScaleWithScreenSize);
  EXPECT_FALSE(bars->activeSelf());
  // After 12 s it stops.
  RunFor(12.5);
  // 0.25 s and 12.5 s have run in the match, past the 12 s limit, so this narrow rect has to stay.
  second->SetRect(engine::Rect(0, 0, 0.5f, 1));
  RunFor(0.5);
  EXPECT_EQ(second->rect().width, 0.5f);
}

}  // namespace
}  // namespace Zor::Presentation
