#include "lobby/QamLobbyCharacterPreviewRuntime.h"

#include <gtest/gtest.h>

#include <cmath>

#include "backend/LobbyState.h"
#include "engine/math/Bounds.h"
#include "engine/physics/Collider.h"
#include "engine/render/Light.h"
#include "engine/render/Renderer.h"
#include "engine/testing/EngineTest.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/Canvas.h"
#include "lobby/QamSixCharacterSelectionRuntime.h"
#include "lobby/testing/LobbyBootFixture.h"

namespace Zor::Presentation {
namespace {

using Preview = QamLobbyCharacterPreviewRuntime;
using Selection = QamSixCharacterSelectionRuntime;

engine::Bounds BoundsOf(const engine::GameObject& object) {
  const auto renderers = object.GetComponentsInChildren<engine::Renderer>(true);
  engine::Bounds b = renderers.front()->bounds();
  for (auto* r : renderers) b.Encapsulate(r->bounds());
  return b;
}

float YawOf(const engine::Transform& t) {
  const engine::Vector3 f = t.forward();
  return std::atan2(f.x, f.z) * 180.0f / 3.14159265f;
}

class CharacterIdTest : public engine::testing::EngineTest {};

TEST_F(CharacterIdTest, SelectedIndexAndCyclingFollowTheirParseRules) {
  EXPECT_EQ(Preview::SelectedCharacterIndex(), 2) << "no lobby state";
  Selection::Cycle(1);  // without a lobby state: nothing, and no crash
  auto state = engine::GameObject::Create("LobbyState")->AddComponent<Lobby::LobbyState>();

  struct Shown {
    const char* id;
    int index;
  };
  const Shown shown[] = {{"soldier_04", 4}, {"SOLDIER_05", 5}, {"soldier_7", 6},  {"soldier_99", 6},
                         {"soldier_0", 1},  {"soldier_-2", 1}, {"soldier_ab", 1}, {"soldier_", 1},
                         {"recruit_3", 1},  {"   ", 1}};
  for (const auto& c : shown) {
    state->SetCharacter(c.id);  // a blank id is ignored by the state: the one before stays
    EXPECT_EQ(Preview::SelectedCharacterIndex(), c.index) << c.id;
  }

  struct Step {
    const char* from;
    int delta;
    const char* to;
  };
  const Step steps[] = {{"soldier_06", 1, "soldier_01"}, {"soldier_01", -1, "soldier_06"},
                        {"soldier_9", 1, "soldier_03"},  {"hero", 1, "soldier_03"},
                        {"soldier_x", -1, "soldier_01"}, {"Soldier_03", 1, "soldier_04"},
                        {"soldier_05", 7, "soldier_06"}, {"soldier_02", -8, "soldier_06"}};
  for (const auto& c : steps) {
    state->SetCharacter(c.from);
    Selection::Cycle(c.delta);
    EXPECT_EQ(state->SelectedCharacterId(), c.to) << c.from << " by " << c.delta;
  }
}

/// A bare "Lobby" scene: a screen root "SafeRoot" with a rectangle, built `safeRootAfter` seconds after the load
/// (never when negative), and a lobby state.
class BareLobbyTest : public engine::testing::EngineTest {
 protected:
  void Boot(double safeRootAfter) {
    engine::SceneManager::RegisterScene("Lobby", [] {
      engine::GameObject::Create("LobbyState")->AddComponent<Lobby::LobbyState>();
    });
    engine::SceneManager::Boot("Lobby", {}, {{"preview", &Preview::Bootstrap}});
    if (safeRootAfter < 0) return;
    RunFor(safeRootAfter);
    auto* canvas = engine::GameObject::Create("Canvas");
    canvas->AddComponent<engine::RectTransform>();
    canvas->AddComponent<engine::Canvas>();
    engine::GameObject::Create("SafeRoot", canvas->transform())->AddComponent<engine::RectTransform>();
  }
};

TEST_F(BareLobbyTest, AScreenLateByUnderEightSecondsGetsTheShowcaseWithoutTheModelOnlyAWarning) {
  Boot(6.0);
  RunFor(0.2);
  auto preview = Preview::Instance();
  ASSERT_TRUE(preview);
  ASSERT_TRUE(preview->previewImage);
  // No content registered: the frame stays, no soldier, one warning for this refresh.
  EXPECT_FALSE(preview->character);
  EXPECT_EQ(log().CountContaining(Preview::MissingModelWarning), 1);
  auto* mask = engine::GameObject::Find(std::string("Canvas/SafeRoot/") + std::string(Preview::MaskName));
  ASSERT_NE(mask, nullptr) << "without a content frame the mask goes into the safe root";
  EXPECT_EQ(mask->transform()->GetSiblingIndex(), 0);
  Lobby::LobbyState::Instance()->SetCharacter("soldier_04");
  EXPECT_EQ(log().CountContaining(Preview::MissingModelWarning), 2);
}

TEST_F(BareLobbyTest, AScreenLaterThanTheTriesLeavesTheVisitWithoutAShowcase) {
  Boot(8.5);
  RunFor(1.0);
  auto preview = Preview::Instance();
  ASSERT_TRUE(preview);
  EXPECT_FALSE(preview->previewImage);
  EXPECT_FALSE(preview->previewRoot);
  EXPECT_EQ(engine::GameObject::Find(Preview::MaskName), nullptr);
}

class ShowcaseLobbyTest : public Zor::Lobby::Testing::LobbyBootFixture {};

TEST_F(ShowcaseLobbyTest, TheSoldierStandsFramedInItsOwnStudioBehindThePanels) {
  engine::SceneManager::RegisterScene("Elsewhere", [] {});
  BootSignedIn();
  RunFor(0.3);
  auto preview = Preview::Instance();
  ASSERT_TRUE(preview);
  engine::GameObject* root = preview->previewRoot.get();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->transform()->position(), engine::Vector3(1000.0f, 1000.0f, 1000.0f));

  // The studio: a camera into the texture, seeing the preview layer only, and four lights.
  auto texture = preview->renderTexture;
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->width(), 960);
  EXPECT_EQ(texture->height(), 1080);
  EXPECT_EQ(texture->depth(), 24);
  EXPECT_EQ(texture->antiAliasing(), 2);
  EXPECT_TRUE(texture->IsCreated());
  engine::Camera* camera = preview->previewCamera.get();
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->targetTexture(), texture);
  EXPECT_EQ(camera->cullingMask(), 1 << 30);
  EXPECT_EQ(camera->clearFlags(), engine::CameraClearFlags::SolidColor);
  EXPECT_EQ(camera->backgroundColor(), engine::Color(0.0f, 0.0f, 0.0f, 0.0f));
  EXPECT_FLOAT_EQ(camera->fieldOfView(), 28.0f);
  EXPECT_EQ(root->GetComponentsInChildren<engine::Light>(true).size(), 4u);
  for (auto* other : engine::FindObjectsOfType<engine::Camera>(true)) {
    if (other != camera) EXPECT_FALSE(other->targetTexture()) << other->gameObject()->name();
  }

  // The image: in the content frame just above the lobby background, showing the texture at its aspect.
  auto* mask = engine::GameObject::Find(
      "ProductionLobbyCanvas/LobbySafeViewport/LobbyContentFrame/" + std::string(Preview::MaskName));
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->transform()->GetSiblingIndex(), 1);
  EXPECT_EQ(mask->transform()->parent()->GetChild(0)->gameObject()->name(), "LobbyBackground");
  EXPECT_FALSE(mask->GetComponent<engine::Image>()->raycastTarget());
  engine::RawImage* image = preview->previewImage.get();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->transform()->parent(), mask->transform());
  EXPECT_EQ(image->texture(), texture);
  EXPECT_FALSE(image->raycastTarget());
  auto* fitter = image->gameObject()->GetComponent<engine::AspectRatioFitter>();
  ASSERT_NE(fitter, nullptr);
  EXPECT_EQ(fitter->aspectMode(), engine::AspectRatioFitter::AspectMode::FitInParent);
  EXPECT_NEAR(fitter->aspectRatio(), 960.0f / 1080.0f, 1e-5f);

  // The soldier: the selected one, on the preview layer throughout, no live collider.
  engine::GameObject* soldier = preview->character.get();
  ASSERT_NE(soldier, nullptr);
  EXPECT_EQ(soldier->name(), "QAM_Lobby3D_Character_02");
  EXPECT_EQ(soldier->transform()->parent(), root->transform());
  for (auto* node : soldier->GetComponentsInChildren<engine::Transform>(true))
    EXPECT_EQ(node->gameObject()->layer(), 30) << node->gameObject()->name();
  const auto colliders = soldier->GetComponentsInChildren<engine::Collider>(true);
  ASSERT_FALSE(colliders.empty());
  for (auto* c : colliders) EXPECT_FALSE(c->enabled());

  // Framing: at the base yaw the bounds' centre sits 8 % of the height right of the root (world -x), and the
  // camera 1.15 times the distance at which the larger of width and height fills the view, looking along -z.
  soldier->transform()->SetRotation(engine::Quaternion::Euler(0.0f, 170.0f, 0.0f));
  preview->FrameCharacter();
  const engine::Bounds b = BoundsOf(*soldier);
  const float w = 2.0f * b.extents.x;
  const float h = 2.0f * b.extents.y;
  EXPECT_NEAR(h, 1.8f, 0.05f) << "the stand-in is a 1.8 m soldier";
  const engine::Vector3 anchor(1000.0f, 1000.0f, 1000.0f);
  EXPECT_NEAR(b.center.x, anchor.x - 0.08f * h, 1e-3f);
  EXPECT_NEAR(b.center.y, anchor.y, 1e-3f);
  EXPECT_NEAR(b.center.z, anchor.z, 1e-3f);
  const float tanV = std::tan(14.0f * 3.14159265f / 180.0f);
  const float tanH = tanV * 960.0f / 1080.0f;
  const float d = 1.15f * std::max(w * 0.5f / tanH, h * 0.5f / tanV);
  const engine::Vector3 at = camera->transform()->position();
  EXPECT_NEAR(at.x, anchor.x, 1e-3f);
  EXPECT_NEAR(at.y, anchor.y + 0.01f * h, 1e-3f);
  EXPECT_NEAR(at.z, anchor.z + d, 1e-3f);
  EXPECT_NEAR(camera->transform()->forward().z, -1.0f, 1e-4f);
  EXPECT_NEAR(YawOf(*soldier->transform()), 170.0f, 0.01f);

  // The idle sway stays within 2.8 degrees of the base yaw and moves.
  float low = 180.0f, high = -180.0f;
  for (int i = 0; i < 40; ++i) {
    RunFor(0.25);
    const float yaw = YawOf(*soldier->transform());
    low = std::min(low, yaw);
    high = std::max(high, yaw);
  }
  EXPECT_GE(low, 170.0f - 2.81f);
  EXPECT_LE(high, 170.0f + 2.81f);
  EXPECT_GT(high - low, 1.0f);

  // Another scene takes it all down.
  engine::Ref<engine::GameObject> maskRef = mask;
  engine::SceneManager::LoadScene("Elsewhere");
  RunFor(0.2);
  EXPECT_FALSE(preview->previewRoot);
  EXPECT_FALSE(preview->previewImage);
  EXPECT_FALSE(maskRef);
  EXPECT_EQ(preview->activeIndex, -1);
  EXPECT_FALSE(texture->IsCreated()) << "the render texture is released";
  EXPECT_EQ(engine::GameObject::Find(Preview::RootName), nullptr);
  EXPECT_TRUE(Preview::Instance()) << "the service stays for the run";
}

TEST_F(ShowcaseLobbyTest, TheArrowsCycleTheSoldierTheShowcaseFollowsAndTheChoiceIsSaved) {
  BootSignedIn();
  RunFor(0.5);
  auto preview = Preview::Instance();
  ASSERT_TRUE(preview && preview->character);
  engine::Ref<engine::GameObject> first = preview->character;

  // The soldier already shown is not rebuilt.
  Lobby::LobbyState::Instance()->SetCharacter("soldier_02");
  Step();
  EXPECT_EQ(preview->character, first);

  // Signed in, each arrow step shows the next soldier and saves it, as the screen's own arrows did.
  const int saved = Served("POST", "/me/profile");
  ASSERT_TRUE(TapAt("ModePanel/Next"));
  EXPECT_EQ(Lobby::LobbyState::Instance()->SelectedCharacterId(), "soldier_03");
  EXPECT_TRUE(Has("ModePanel", "SOLDIER 03")) << Texts("ModePanel");
  ASSERT_TRUE(preview->character);
  EXPECT_EQ(preview->character->name(), "QAM_Lobby3D_Character_03");
  EXPECT_FALSE(first) << "the old soldier is gone";
  EXPECT_TRUE(RunUntil([&] { return Served("POST", "/me/profile") > saved; }, 10.0));

  ASSERT_TRUE(TapAt("ModePanel/Prev"));
  ASSERT_TRUE(TapAt("ModePanel/Prev"));
  ASSERT_TRUE(TapAt("ModePanel/Prev"));
  EXPECT_EQ(Lobby::LobbyState::Instance()->SelectedCharacterId(), "soldier_06");
  EXPECT_EQ(preview->character->name(), "QAM_Lobby3D_Character_06");

  // One listener per arrow: a tap steps once. An id out of range counts as soldier 02, so the next is 03 (the
  // screen's own arrows would clamp it to 06 and step to 01).
  auto* next = engine::GameObject::Find(Path("ModePanel/Next"))->GetComponent<engine::Button>();
  EXPECT_EQ(next->onClick.count(), 1u);
  Lobby::LobbyState::Instance()->SetCharacter("soldier_9");
  ASSERT_TRUE(TapAt("ModePanel/Next"));
  EXPECT_EQ(Lobby::LobbyState::Instance()->SelectedCharacterId(), "soldier_03");
}

TEST_F(ShowcaseLobbyTest, ATitleStageStandingPastTheTriesLeavesTheVisitWithoutShowcaseAndWithTheScreensArrows) {
  BootWithSplash();
  RunFor(9.0);
  ASSERT_TRUE(DismissSplash());
  RunFor(0.5);
  auto preview = Preview::Instance();
  ASSERT_TRUE(preview);
  EXPECT_FALSE(preview->previewRoot);
  EXPECT_FALSE(preview->previewImage);
  // The arrows kept the screen's own handler: an id out of range is clamped to 06 and steps to 01.
  Lobby::LobbyState::Instance()->SetCharacter("soldier_9");
  ASSERT_TRUE(TapAt("ModePanel/Next"));
  EXPECT_EQ(Lobby::LobbyState::Instance()->SelectedCharacterId(), "soldier_01");
  EXPECT_FALSE(preview->character) << "no showcase follows in this visit";
}

}  // namespace
}  // namespace Zor::Presentation
