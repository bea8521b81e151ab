// The runtime minimap and the two pieces of an authored one, in small scenes of their own. Tests run headless, so
// the runtime minimap's tests switch batch mode off.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/PlayerPrefs.h"
#include "engine/math/Quaternion.h"
#include "engine/render/Graphics.h"
#include "engine/testing/EngineTest.h"
#include "hud/MiniMapFollower.h"
#include "hud/MinimapZonePresenter.h"
#include "hud/RuntimeMiniMapInstaller.h"
#include "match/MatchParticipant.h"
#include "match/SafeZoneController.h"
#include "match/SafeZonePlan.h"

namespace Zor::Hud {
namespace {

using engine::GameObject;
using engine::Vector3;

// Gives each test a local player at (10, 2, -4), the position the expected camera heights and
// places below are worked from.
class MinimapTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Batch mode is global to the process, so the value found here is put back in TearDown for the
    // tests that follow.
    batchMode_ = engine::Graphics::isBatchMode();
    engine::Graphics::SetBatchMode(false);
    GameObject* me = GameObject::Create("Me");
    me->transform()->SetPosition({10.0f, 2.0f, -4.0f});
    player = me->AddComponent<BattleRoyale::MatchParticipant>().get();
    player->isLocalPlayer = true;
  }
  void TearDown() override {
    engine::Graphics::SetBatchMode(batchMode_);
    EngineTest::TearDown();
  }
  static RuntimeMiniMapInstaller* MakeMinimap() {
    return GameObject::Create(std::string(RuntimeMiniMapInstaller::kObjectName))
        ->AddComponent<RuntimeMiniMapInstaller>()
        .get();
  }

  // Owned by its game object; valid until the scene is torn down.
  BattleRoyale::MatchParticipant* player = nullptr;
  bool batchMode_ = true;
};

TEST_F(MinimapTest, NothingIsBuiltInBatchMode) {
  // Has to be set before the minimap is made, because SetUp turned batch mode off and the minimap
  // builds itself as soon as it is added.
  engine::Graphics::SetBatchMode(true);
  RuntimeMiniMapInstaller* minimap = MakeMinimap();
  RunFor(1.0);
  EXPECT_EQ(minimap->MapCamera(), nullptr);
  EXPECT_EQ(minimap->MapTexture(), nullptr);
  EXPECT_EQ(GameObject::Find(RuntimeMiniMapInstaller::kCanvasName), nullptr);
}

TEST_F(MinimapTest, TheStoredQualityPicksTheTextureAndTheRate) {
  struct Case {
    bool stored;
    int quality;
    int size;
    float interval;
    int rendersInOneSecond;
  };
  // No stored value behaves like quality 1. Values out of range are clamped: -3 gives the same as
  // 0, and 40 the same as 2.
  const Case cases[] = {{false, 0, 192, 0.25f, 4}, {true, -3, 128, 0.5f, 2}, {true, 0, 128, 0.5f, 2},
                        {true, 1, 192, 0.25f, 4},  {true, 2, 256, 0.15f, 7},  {true, 40, 256, 0.15f, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quality);
    if (c.stored) {
      engine::PlayerPrefs::SetInt(RuntimeMiniMapInstaller::kQualityKey, c.quality);
    } else {
      engine::PlayerPrefs::DeleteKey(RuntimeMiniMapInstaller::kQualityKey);
    }
    RuntimeMiniMapInstaller* minimap = MakeMinimap();
    // Read without a step in between: the texture and the camera exist once the component has been
    // added.
    const auto texture = minimap->MapTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width(), c.size);
    EXPECT_EQ(texture->height(), c.size);
    EXPECT_EQ(texture->format(), engine::RenderTextureFormat::RGB565);
    EXPECT_EQ(texture->depth(), 16);
    EXPECT_EQ(texture->filterMode(), engine::FilterMode::Bilinear);
    EXPECT_FALSE(texture->useMipMap());
    EXPECT_TRUE(texture->IsCreated()) << "created at once";
    EXPECT_FLOAT_EQ(minimap->RenderInterval(), c.interval);

    engine::Camera* camera = minimap->MapCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_FALSE(camera->enabled()) << "rendered by hand only";
    EXPECT_TRUE(camera->orthographic());
    EXPECT_FLOAT_EQ(camera->orthographicSize(), 58.0f);
    EXPECT_FALSE(camera->allowHDR());
    EXPECT_FALSE(camera->allowMSAA());
    EXPECT_EQ(camera->targetTexture(), texture);

    // Renders on the manual clock: the first at once, then one per interval of unscaled time.
    const int before = camera->renderCount();
    Step();
    EXPECT_EQ(camera->renderCount(), before + 1);
    // The step above used the first sixtieth, so this completes one second. At an interval of 0.25
    // the renders fall at 0, 0.25, 0.5 and 0.75, which is 4; at 0.15 they run from 0 to 0.9, which
    // is 7.
    RunFor(1.0 - 1.0 / 60.0);
    EXPECT_EQ(camera->renderCount() - before, c.rendersInOneSecond);
    EXPECT_EQ(texture->renderCount(), camera->renderCount());
    // Destroyed at once, so the next row's minimap is built with none left from this one.
    engine::DestroyImmediate(minimap->gameObject());
  }
}

TEST_F(MinimapTest, TheCameraHovers95MetresUpWithThePlayersYawAndTheTextureGoesWithIt) {
  RuntimeMiniMapInstaller* minimap = MakeMinimap();
  player->transform()->SetRotation(engine::Quaternion::Euler(0.0f, 90.0f, 0.0f));
  Step();
  engine::Transform* eye = minimap->MapCamera()->transform();
  // The player stands at y 2, and 2 + 95 = 97.
  EXPECT_EQ(eye->position(), Vector3(10.0f, 97.0f, -4.0f));
  EXPECT_NEAR(eye->eulerAngles().x, 90.0f, 1e-3f);
  // Looking straight down with the player's heading (+x) at the top of the map.
  const Vector3 up = eye->up();
  EXPECT_NEAR(up.x, 1.0f, 1e-4f);
  EXPECT_NEAR(up.z, 0.0f, 1e-4f);
  EXPECT_NEAR(eye->forward().y, -1.0f, 1e-4f);
  auto* marker = GameObject::Find("PlayerMarker");
  ASSERT_NE(marker, nullptr);
  // The camera keeps the player in the middle of the picture, so the marker stays at the map's
  // centre.
  EXPECT_EQ(marker->GetComponent<engine::RectTransform>()->anchoredPosition(), engine::Vector2(0.0f, 0.0f));

  // This shared pointer keeps the texture object itself alive past the minimap, so it can still be
  // asked whether its GPU side was released.
  const std::shared_ptr<engine::RenderTexture> texture = minimap->MapTexture();
  engine::DestroyImmediate(minimap->gameObject());
  EXPECT_FALSE(texture->IsCreated()) << "released on destroy";
}

TEST_F(MinimapTest, WithoutALocalPlayerTheCameraStaysAndRendersNothing) {
  // Cleared before the minimap is made, so it never finds a player to follow. Even the render due
  // at once is held back, hence a count of 0 after a full second.
  player->isLocalPlayer = false;
  RuntimeMiniMapInstaller* minimap = MakeMinimap();
  const Vector3 at = minimap->MapCamera()->transform()->position();
  RunFor(1.0);
  EXPECT_EQ(minimap->MapCamera()->renderCount(), 0);
  EXPECT_EQ(minimap->MapCamera()->transform()->position(), at);
}

TEST_F(MinimapTest, TheFollowerHovers60MetresUpAndTurnsOnlyWhenAsked) {
  GameObject* eye = GameObject::Create("AuthoredMapCamera");
  auto* follower = eye->AddComponent<MiniMapFollower>().get();
  Step();
  EXPECT_EQ(eye->transform()->position(), Vector3(0.0f, 0.0f, 0.0f)) << "no target: nothing";
  player->transform()->SetRotation(engine::Quaternion::Euler(0.0f, 30.0f, 0.0f));
  follower->SetTarget(player->transform());
  Step();
  // 60 metres above the player's y of 2. The player is turned 30 degrees by now, yet the map's top
  // still points along +z.
  EXPECT_EQ(eye->transform()->position(), Vector3(10.0f, 62.0f, -4.0f));
  EXPECT_NEAR(eye->transform()->forward().y, -1.0f, 1e-4f);
  EXPECT_NEAR(eye->transform()->up().z, 1.0f, 1e-4f) << "north up";
  follower->rotateWithTarget = true;
  Step();
  const Vector3 up = eye->transform()->up();
  // With a heading of 30 degrees the top of the map points along (sin 30, cos 30) = (0.5, 0.866)
  // in x and z.
  EXPECT_NEAR(up.x, 0.5f, 1e-4f);
  EXPECT_NEAR(up.z, 0.8660254f, 1e-4f);
}

TEST_F(MinimapTest, ZoneCirclesAreScaledToTheMapsShorterSide) {
  struct Case {
    float side;
    Vector3 centre;
    float radius;
    engine::Vector2 position;
    float size;
  };
  // With a half extent of 1200, x 600 gives 300 x (0.5 x 0.5) = 75 and z -1200 gives 300 x (-1 x
  // 0.5) = -150, the map's lower edge. A radius of 100 is 300 x 100 / 1200 = 25 across, and a
  // radius of 0 still gets the smallest size, 2.
  const Case cases[] = {
      {300.0f, {0.0f, 0.0f, 0.0f}, 600.0f, {0.0f, 0.0f}, 150.0f},
      {300.0f, {600.0f, 0.0f, -1200.0f}, 100.0f, {75.0f, -150.0f}, 25.0f},
      {300.0f, {0.0f, 0.0f, 0.0f}, 0.0f, {0.0f, 0.0f}, 2.0f},
  };
  for (const Case& c : cases) {
    auto* circle = GameObject::Create("Circle")->AddComponent<engine::RectTransform>().get();
    MinimapZonePresenter::DrawCircle(circle, c.side, 1200.0f, c.centre, c.radius);
    EXPECT_EQ(circle->anchoredPosition(), c.position);
    EXPECT_EQ(circle->sizeDelta(), engine::Vector2(c.size, c.size));
  }

  // The worked example on a map of 300 x 400: a zone of radius 600 at the origin is 150 across, its next circle
  // (half the radius) 75.
  GameObject* zoneObject = GameObject::Create("SafeZone");
  auto* zone = zoneObject->AddComponent<BattleRoyale::SafeZoneController>().get();
  auto plan = std::make_shared<BattleRoyale::SafeZonePlan>();
  plan->initialRadius = 600.0f;
  plan->phases = {BattleRoyale::SafeZonePlan::Phase{30.0f, 10.0f, 0.5f, 0.0f, 1.0f}};
  zone->ConfigurePlan(plan, nullptr);
  Step();
  ASSERT_EQ(zone->Center(), Vector3(0.0f, 0.0f, 0.0f));
  ASSERT_FLOAT_EQ(zone->CurrentRadius(), 600.0f);
  GameObject* map = GameObject::Create("Map");
  auto* mapRect = map->AddComponent<engine::RectTransform>().get();
  // The sides differ so that the choice of side shows: scaled by 400, the zone of 600 would be 200
  // across instead of 150.
  mapRect->SetSizeDelta({300.0f, 400.0f});
  GameObject* go = GameObject::Create("ZonePresenter");
  // Kept inactive while the fields are filled in, so that Awake and OnEnable run at
  // SetActive(true) with the widgets already in place. Awake then finds the zone and OnEnable
  // draws, which is why no step is needed before the checks.
  go->SetActive(false);
  auto* presenter = go->AddComponent<MinimapZonePresenter>().get();
  presenter->mapRect = mapRect;
  presenter->currentCircle = GameObject::Create("Current", map->transform())->AddComponent<engine::RectTransform>().get();
  presenter->nextCircle = GameObject::Create("Next", map->transform())->AddComponent<engine::RectTransform>().get();
  go->SetActive(true);
  EXPECT_EQ(presenter->zone.get(), zone) << "the scene's zone";
  EXPECT_EQ(presenter->currentCircle->sizeDelta(), engine::Vector2(150.0f, 150.0f));
  EXPECT_EQ(presenter->currentCircle->anchoredPosition(), engine::Vector2(0.0f, 0.0f));
  // Compared with the zone's own target radius; at 300, half of 600, this comes to 75.
  EXPECT_FLOAT_EQ(presenter->nextCircle->sizeDelta().x, 300.0f * zone->TargetRadius() / 1200.0f);
  // With an extent of 0 Refresh returns before it draws, so the circles keep their last size.
  presenter->worldHalfExtent = 0.0f;
  presenter->Refresh();  // no infinities
  EXPECT_EQ(presenter->currentCircle->sizeDelta(), engine::Vector2(150.0f, 150.0f));
}

}  // namespace
}  // namespace Zor::Hud
