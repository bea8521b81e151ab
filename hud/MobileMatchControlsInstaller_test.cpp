/*
 * Drives the touch controls through simulated fingers in a small scene with a camera, a ground and
 * a local player. Most tests first call the install helper, which creates the player, installs the
 * canvas and fills the bridge and probe pointers; these are null before that. The probe reads the
 * input bridge in its update, as gameplay does, so a press of one frame can be told from a held
 * flag. Canvas children are looked up by name. The tests cover layout, retry timing, missing
 * images, input, visibility during the drop, the context label and rendered pixels.
 */
#include "hud/MobileMatchControlsInstaller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "backend/SquadLobbyState.h"
#include "content/TouchContent.h"
#include "engine/core/Resources.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/render/ScreenCapture.h"
#include "engine/testing/EngineTest.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/UITestDriver.h"
#include "hud/MobileContextActionPresenter.h"
#include "hud/MobileControlsInstallRetry.h"
#include "hud/MobileMatchHudPhaseVisibility.h"
#include "hud/MobileSafeArea.h"
#include "player/LookDragArea.h"
#include "player/LootPickup.h"
#include "player/MobileGameplayAdapter.h"
#include "player/MobileInputBridge.h"
#include "player/PlayerKnockState.h"
#include "player/PlayerVitals.h"
#include "player/StarterThirdPersonRig.h"
#include "player/VirtualJoystick.h"
#include "player/testing/TouchTestScene.h"

namespace Zor::Hud {
namespace {

using engine::Vector2;
using engine::Vector3;
using engine::testing::UITestDriver;
using Input::MobileInputBridge;

/// What the gameplay side sees of the bridge, frame by frame (read in Update, like the adapter).
class BridgeProbe : public engine::Behaviour {
  ZOR_COMPONENT(BridgeProbe)
 public:
  // These count frames, not events: each update adds the flag as 0 or 1. A button held for three
  // frames therefore adds 3 to interactHeld, while a press flag that lasts one frame adds 1.
  int jumps = 0, interactPresses = 0, interactHeld = 0, fireHeld = 0;
  // Gets one entry for each update that finds a bridge, zero vectors included, so its size is the
  // number of such frames since the last clear.
  std::vector<Vector2> looks;
  void Update() override {
    auto bridge = MobileInputBridge::Instance();
    if (!bridge) return;
    jumps += bridge->JumpPressed();
    interactPresses += bridge->InteractPressed();
    interactHeld += bridge->InteractHeld();
    fireHeld += bridge->FireHeld();
    looks.push_back(bridge->Look());
  }
  ZOR_FIELDS()
};

class MobileMatchControlsInstallerTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Must run before an install, because the icon atlas and the stick's texture are loaded while
    // the canvas is being built.
    Content::RegisterTouchContent();
    camera = Testing::MakeMainCamera();
    // A known opaque colour, which the capture test needs to work out the blend behind FIRE.
    camera->SetBackgroundColor(engine::Color(0.2f, 0.3f, 0.5f, 1.0f));
    Testing::MakeGround();
  }
  /// The local player and the controls, one frame on.
  void InstallForPlayer() {
    // The player must exist first, for Install returns false without a participant.
    player = Testing::MakeLocalPlayer();
    ASSERT_TRUE(MobileMatchControlsInstaller::Install());
    bridge = MobileInputBridge::Instance().get();
    probe = engine::GameObject::Create("Probe")->AddComponent<BridgeProbe>().get();
    // After this frame the probe may already hold an entry, so a test that counts looks clears
    // them first.
    Step();
  }
  static engine::GameObject* Child(const char* name) {
    engine::GameObject* canvas = engine::GameObject::Find("MobileCombatHUD");
    engine::Transform* t = canvas ? canvas->transform()->Find(name) : nullptr;
    return t ? t->gameObject() : nullptr;
  }
  static bool Shown(const char* name) {
    engine::GameObject* go = Child(name);
    // A missing child counts as hidden, so a false result does not prove that the button exists;
    // the drop test also expects each one to be shown again after landing.
    return go && go->activeInHierarchy();
  }
  BattleRoyale::DropPlaneController* Board() { return Testing::BoardPlane(player); }

  engine::Camera* camera = nullptr;
  BattleRoyale::MatchParticipant* player = nullptr;
  MobileInputBridge* bridge = nullptr;
  BridgeProbe* probe = nullptr;
};

TEST_F(MobileMatchControlsInstallerTest, InstallingTwiceBuildsOneCanvasAndHandsThePlayerToTheAdapter) {
  InstallForPlayer();
  // The helper has installed once already, so this second call must report success and yet build
  // nothing.
  EXPECT_TRUE(MobileMatchControlsInstaller::Install());
  EXPECT_EQ(engine::GameObject::FindAll("MobileCombatHUD", true).size(), 1u);
  EXPECT_TRUE(log().Contains("QAM mobile combat HUD installed successfully.", engine::LogType::Log));

  EXPECT_FALSE(player->GetComponent<Player::StarterThirdPersonRig>()->enabled());
  auto* adapter = player->GetComponent<Input::MobileGameplayAdapter>();
  ASSERT_NE(adapter, nullptr);
  EXPECT_TRUE(adapter->enabled());
  EXPECT_TRUE(bridge->gameObject()->isPersistent());
  engine::EventSystem* events = engine::EventSystem::current();
  ASSERT_NE(events, nullptr);
  EXPECT_TRUE(events->gameObject()->isPersistent()) << "the event system survives scene changes";

  engine::GameObject* canvasObject = engine::GameObject::Find("MobileCombatHUD");
  auto* canvas = canvasObject->GetComponent<engine::Canvas>();
  EXPECT_EQ(canvas->renderMode(), engine::RenderMode::ScreenSpaceOverlay);
  EXPECT_TRUE(canvas->overrideSorting());
  EXPECT_EQ(canvas->sortingOrder(), 100);
  auto* scaler = canvasObject->GetComponent<engine::CanvasScaler>();
  EXPECT_EQ(scaler->uiScaleMode(), engine::CanvasScaler::ScaleMode::ScaleWithScreenSize);
  EXPECT_EQ(scaler->referenceResolution(), Vector2(1920.0f, 1080.0f));
  // Width and height weigh the same. At the reference resolution the scale is 1, so reference
  // pixels and screen pixels agree there.
  EXPECT_FLOAT_EQ(scaler->matchWidthOrHeight(), 0.5f);
  EXPECT_NE(canvasObject->GetComponent<engine::GraphicRaycaster>(), nullptr);
  EXPECT_NE(canvasObject->GetComponent<MobileSafeArea>(), nullptr);
  EXPECT_NE(canvasObject->GetComponent<MobileMatchHudPhaseVisibility>(), nullptr);

  // Sibling order: look area, stick, the sixteen buttons in their order, the badge.
  std::vector<std::string> names;
  for (engine::Transform* t : canvasObject->transform()->children()) names.push_back(t->gameObject()->name());
  const std::vector<std::string> expected = {"LookArea", "MoveJoystick", "Fire", "Aim", "Jump", "Reload", "Heal",
                                             "Interact", "Crouch", "Prone", "Switch", "FireMode", "Sprint", "Throw",
                                             "ThrowableType", "Shoulder", "LeanLeft", "LeanRight", "TopBadge"};
  EXPECT_EQ(names, expected);
  // The texts come in sibling order too; the look area and the stick contribute none, which leaves
  // sixteen labels and the badge.
  EXPECT_EQ(UITestDriver::VisibleTexts("MobileCombatHUD"),
            (std::vector<std::string>{"FIRE", "AIM", "JUMP", "RELOAD", "HEAL", "USE", "CROUCH", "PRONE", "SWAP",
                                      "MODE", "SPRINT", "GRENADE", "TYPE", "SIDE", "L", "R",
                                      "QAM // BATTLE ROYALE"}));
  // Icons for cells 0..7 through their atlas rectangles; a label, icon or badge never takes a touch.
  auto* fireIcon = Child("Fire")->transform()->Find("Icon")->gameObject()->GetComponent<engine::RawImage>();
  EXPECT_EQ(fireIcon->uvRect(), engine::Rect(0.0f, 0.5f, 0.25f, 0.5f));
  EXPECT_FALSE(fireIcon->raycastTarget());
  auto* sprintIcon = Child("Sprint")->transform()->Find("Icon")->gameObject()->GetComponent<engine::RawImage>();
  // Sprint uses cell 7: 7 % 4 = 3 gives x 0.75, and 7 is not below 4, so y is 0. Crouch has cell
  // -1 and therefore no Icon child at all.
  EXPECT_EQ(sprintIcon->uvRect(), engine::Rect(0.75f, 0.0f, 0.25f, 0.5f));
  EXPECT_EQ(Child("Crouch")->transform()->Find("Icon"), nullptr);
  EXPECT_FALSE(Child("TopBadge")->GetComponent<engine::Image>()->raycastTarget());
  EXPECT_EQ(Child("Fire")->GetComponent<engine::Image>()->color(), MobileMatchControlsInstaller::Accent);
  EXPECT_EQ(Child("Aim")->GetComponent<engine::Image>()->color(), MobileMatchControlsInstaller::PanelStrong);
}

TEST_F(MobileMatchControlsInstallerTest, WithoutParticipantsNothingAttachesButTheEventSystemAndBridgeExist) {
  EXPECT_FALSE(MobileMatchControlsInstaller::Install());
  EXPECT_NE(engine::EventSystem::current(), nullptr);
  EXPECT_TRUE(MobileInputBridge::Instance());
  // Install returns before the canvas step when it finds no participant.
  EXPECT_EQ(engine::GameObject::Find("MobileCombatHUD"), nullptr);

  // Another participant than the local one: the controls go to the first one found.
  auto* other = engine::GameObject::Create("Bot");
  auto* bot = other->AddComponent<BattleRoyale::MatchParticipant>().get();
  // As a bot it is not the local participant, so only the fallback to the first one found can pick
  // it.
  bot->ConfigureAsBot("Bot");
  EXPECT_TRUE(MobileMatchControlsInstaller::Install());
  EXPECT_NE(other->GetComponent<Input::MobileGameplayAdapter>(), nullptr);
}

TEST_F(MobileMatchControlsInstallerTest, TheRetryWaitsForAParticipantGivesUpAfterTwentySecondsAndLeavesOtherScenes) {
  // The scenes are registered with empty builders, because only their names matter to the hook and
  // the retry, and no participant may appear by itself.
  engine::SceneManager::RegisterScene("Match", [] {});
  engine::SceneManager::RegisterScene("Lobby", [] {});
  engine::SceneManager::LoadScene("Match");
  Step();
  MobileMatchControlsInstaller::InstallAfterSceneLoad();
  // The second call must notice the first one's object and add none.
  MobileMatchControlsInstaller::InstallAfterSceneLoad();
  EXPECT_EQ(engine::FindObjectsOfType<MobileControlsInstallRetry>().size(), 1u);
  // The limit of 20 s counts from Awake: 19.5 s is just inside it, and the further 1.0 s brings
  // the total to 20.5 s, past it.
  RunFor(19.5, 0.1f);
  EXPECT_NE(engine::GameObject::Find("QAM_MobileControlsInstallRetry"), nullptr) << "still trying";
  RunFor(1.0, 0.1f);
  EXPECT_EQ(engine::GameObject::Find("QAM_MobileControlsInstallRetry"), nullptr);
  EXPECT_TRUE(log().Contains("QAM mobile HUD failed to install: local participant did not become available in time.",
                             engine::LogType::Error));

  // A participant that appears in time: the controls are built and the retry goes.
  MobileMatchControlsInstaller::InstallAfterSceneLoad();
  // One second without a participant is far below the limit, so the retry keeps waiting. The 0.5 s
  // after the player appears spans at least two tries, which are 0.2 s apart.
  RunFor(1.0, 0.1f);
  Testing::MakeMainCamera();
  player = Testing::MakeLocalPlayer();
  RunFor(0.5, 0.1f);
  EXPECT_EQ(engine::GameObject::Find("QAM_MobileControlsInstallRetry"), nullptr);
  EXPECT_NE(engine::GameObject::Find("MobileCombatHUD"), nullptr);

  // In any other scene the retry leaves at its first update.
  engine::SceneManager::LoadScene("Lobby");
  Step();
  // Created by hand, because the hook would refuse to create it in this scene.
  engine::GameObject::Create("QAM_MobileControlsInstallRetry")->AddComponent<MobileControlsInstallRetry>();
  // Two frames leave room for the first update and for the removal it asks for.
  Step();
  Step();
  EXPECT_EQ(engine::GameObject::Find("QAM_MobileControlsInstallRetry"), nullptr);
  MobileMatchControlsInstaller::InstallAfterSceneLoad();
  EXPECT_EQ(engine::GameObject::Find("QAM_MobileControlsInstallRetry"), nullptr) << "the hook acts only in Match";
}

TEST_F(MobileMatchControlsInstallerTest, MissingImagesLeaveLabelsOnlyAndAStickWithoutItsPicture) {
  // The images must go before the install: once loaded, the textures stay in their slots and
  // unregistering would no longer show.
  engine::Resources::Unregister(Content::kActionIconAtlasPath);
  engine::Resources::Unregister(Content::kJoystickTexturePath);
  InstallForPlayer();
  int errors = 0;
  for (const auto& entry : log().entries()) {
    errors += entry.message == "Approved QAM 3D action icon atlas is missing." && entry.type == engine::LogType::Error;
  }
  EXPECT_EQ(errors, 16) << "the check comes before the cell test";
  EXPECT_EQ(Child("Fire")->transform()->Find("Icon"), nullptr);
  EXPECT_EQ(UITestDriver::VisibleText("Fire"), "FIRE");
  // The stick still steers, drawn in its colour alone.
  EXPECT_EQ(Child("MoveJoystick")->GetComponent<engine::RawImage>()->texture(), nullptr);
  const Vector2 stick = *UITestDriver::ScreenCenter("MoveJoystick");
  UITestDriver::Press(stick, 0);
  // At scale 1 the stick's rim is 125 pixels from its centre, so 300 pixels upward is well outside
  // and the move is cut to length 1, straight up.
  UITestDriver::MoveTo(stick + Vector2(0.0f, 300.0f), 0);
  EXPECT_NEAR(bridge->Move().y, 1.0f, 1e-4f);
  UITestDriver::Release(0);
  // This runs the drawing code with a null stick texture; the colours are not compared.
  EXPECT_FALSE(engine::ScreenCapture::CapturePixels().pixels.empty());
}

TEST_F(MobileMatchControlsInstallerTest, PressesLastOneFrameHeldFlagsLastUntilRelease) {
  InstallForPlayer();
  ASSERT_TRUE(UITestDriver::Tap("Jump"));
  // The probe adds 1 for each frame in which the flag is set, so 1 rules out both a missed press
  // and one that lingers.
  EXPECT_EQ(probe->jumps, 1) << "pressed for exactly one frame";

  ASSERT_TRUE(UITestDriver::Press("Interact", 0));
  EXPECT_EQ(probe->interactPresses, 1);
  // The press has already run one frame, and these two steps make it three: three held frames, but
  // still one frame with the press flag.
  Step();
  Step();
  EXPECT_EQ(probe->interactPresses, 1);
  EXPECT_EQ(probe->interactHeld, 3) << "held while the finger stays down";
  UITestDriver::Release(0);
  EXPECT_FALSE(bridge->InteractHeld());

  // Fire held by one finger while another taps the jump button.
  ASSERT_TRUE(UITestDriver::Press("Fire", 1));
  // Touch ids keep the fingers apart: ending touch 2 must not release the button held by touch 1.
  // Together with the tap at the start of the test this is the second jump.
  ASSERT_TRUE(UITestDriver::Tap("Jump", 2));
  EXPECT_TRUE(bridge->FireHeld());
  EXPECT_EQ(probe->jumps, 2);
  // Hiding a held button releases its flag (the backpack or the results do this).
  Child("Fire")->SetActive(false);
  // No step lies between hiding and this check, so the flag must drop at once and not in a later
  // update.
  EXPECT_FALSE(bridge->FireHeld());
  UITestDriver::Release(1);
  EXPECT_FALSE(bridge->FireHeld()) << "a release after that changes nothing";
}

TEST_F(MobileMatchControlsInstallerTest, TwoDragsInOneFrameAddUpForThatFrameOnly) {
  InstallForPlayer();
  const Vector2 a(1000.0f, 700.0f), b(1200.0f, 800.0f);  // both on the look area, clear of the buttons
  UITestDriver::Press(a, 0);
  UITestDriver::Press(b, 1);
  // The two presses ran frames of their own, whose entries would spoil the count below.
  probe->looks.clear();
  // This sets the touch position without running a frame. The driver's move on the next line does
  // run one, so both moves arrive together.
  engine::Input::MoveTouch(0, a + Vector2(10.0f, 0.0f));
  UITestDriver::MoveTo(b + Vector2(5.0f, -4.0f), 1);  // both moves seen in this one frame
  ASSERT_EQ(probe->looks.size(), 1u);
  // The drags add up to (15, -4). At 0.12 per pixel that is 15 x 0.12 = 1.8 across and -4 x 0.12 =
  // -0.48 down.
  EXPECT_NEAR(probe->looks[0].x, 1.8f, 1e-4f);
  EXPECT_NEAR(probe->looks[0].y, -0.48f, 1e-4f);
  Step();
  EXPECT_EQ(probe->looks.back(), Vector2::zero()) << "cleared after the frame";
  UITestDriver::Release(0);
  UITestDriver::Release(1);
}

TEST_F(MobileMatchControlsInstallerTest, ADragOnTheLookAreaTurnsTheCamera) {
  InstallForPlayer();
  auto* adapter = player->GetComponent<Input::MobileGameplayAdapter>();
  // Only the change is compared, so the camera's starting angles do not matter.
  const float yaw = adapter->CameraYaw(), pitch = adapter->CameraPitch();
  UITestDriver::Drag({1200.0f, 500.0f}, {1300.0f, 550.0f}, 4, 0);
  // The drag goes 100 pixels right and 50 up, a total look of 12 and 6 at 0.12 per pixel. The
  // expected 1.92 and 0.96 are both 0.16 times that, so the two axes turn at the same rate.
  EXPECT_NEAR(adapter->CameraYaw() - yaw, 1.92f, 1e-3f);
  // The operands are swapped against the yaw line because an upward drag lowers the pitch value.
  EXPECT_NEAR(pitch - adapter->CameraPitch(), 0.96f, 1e-3f) << "upward";
}

TEST_F(MobileMatchControlsInstallerTest, TheStickSaturatesWithItsKnobAtSixtyFivePercent) {
  // Set before the install. The width is now 1.25 times the reference while the height still
  // equals it, so the canvas scale is no longer 1 and a mix-up of screen and reference pixels
  // would show.
  engine::Screen::SetResolution(2400, 1080);  // scaled canvas: the stick is 250 reference pixels wide
  InstallForPlayer();
  const Vector2 centre = *UITestDriver::ScreenCenter("MoveJoystick");
  auto* knob = Child("MoveJoystick")->transform()->Find("Handle")->gameObject()->GetComponent<engine::RectTransform>();
  UITestDriver::Press(centre, 0);
  EXPECT_LT(bridge->Move().magnitude(), 1e-3f);
  UITestDriver::MoveTo(centre + Vector2(600.0f, 600.0f), 0);  // far outside the square
  EXPECT_NEAR(bridge->Move().magnitude(), 1.0f, 1e-4f);
  // Equal offsets on both axes are cut to a diagonal of length 1, which is 1 / sqrt(2), or about
  // 0.7071, on each axis.
  EXPECT_NEAR(bridge->Move().x, 0.70710677f, 1e-4f);
  // Half the stick's width is 125, and the range of 0.65 lets the knob travel 81.25 reference
  // pixels. On the diagonal that is about 57.45 on each axis.
  EXPECT_NEAR(knob->anchoredPosition().x, 125.0f * 0.65f * 0.70710677f, 0.01f);
  EXPECT_NEAR(knob->anchoredPosition().magnitude(), 125.0f * 0.65f, 0.01f);
  // Finger positions are in screen pixels, so the half width of 125 reference pixels is multiplied
  // by the canvas scale. Half of that distance must give 0.5: the move is measured against the
  // rim, not against the knob's shorter travel.
  const Vector2 scaledHalf(125.0f * engine::GameObject::Find("MobileCombatHUD")->GetComponent<engine::Canvas>()->scaleFactor(), 0.0f);
  UITestDriver::MoveTo(centre + Vector2(scaledHalf.x * 0.5f, 0.0f), 0);
  EXPECT_NEAR(bridge->Move().x, 0.5f, 1e-3f) << "half way to the rim";
  UITestDriver::Release(0);
  // Exact equality is meant: after the release neither the move nor the knob eases back, both are
  // zero.
  EXPECT_EQ(bridge->Move(), Vector2::zero());
  EXPECT_EQ(knob->anchoredPosition(), Vector2::zero());

  // Authored values out of their bounds are clamped where read.
  auto* joystick = Child("MoveJoystick")->GetComponent<Input::VirtualJoystick>();
  auto* look = Child("LookArea")->GetComponent<Input::LookDragArea>();
  // Each pair holds the authored value and the one in effect: 5 is cut to the upper bound 1, 0 is
  // raised to the lower bound 0.1, and NaN, which fails every ordered comparison, gives 0.65.
  const std::pair<float, float> ranges[] = {{5.0f, 1.0f}, {0.0f, 0.1f}, {std::nanf(""), 0.65f}};
  for (const auto& [authored, used] : ranges) {
    joystick->handleRange = authored;
    EXPECT_FLOAT_EQ(joystick->HandleRange(), used) << authored;
  }
  // Zero and negative values both end at the lower bound 0.01, so the authored value can neither
  // stop the look nor reverse it.
  look->sensitivity = 0.0f;
  EXPECT_FLOAT_EQ(look->Sensitivity(), 0.01f);
  look->sensitivity = -3.0f;
  EXPECT_FLOAT_EQ(look->Sensitivity(), 0.01f);
}

TEST_F(MobileMatchControlsInstallerTest, TheDropHidesWhatCannotBeUsed) {
  InstallForPlayer();
  Board();
  // One frame lets the visibility follow the boarding.
  Step();
  // These stay hidden on the plane and under the parachute. Jump, Throw and ThrowableType are not
  // in the list because they remain visible on the plane.
  const char* combat[] = {"Sprint", "Fire", "Aim", "Reload", "Heal", "Interact", "Crouch",
                          "Prone", "Switch", "FireMode", "Shoulder", "LeanLeft", "LeanRight"};
  EXPECT_FALSE(Shown("MoveJoystick"));
  EXPECT_TRUE(Shown("Jump"));
  EXPECT_TRUE(Shown("Throw"));
  EXPECT_TRUE(Shown("ThrowableType"));
  for (const char* name : combat) EXPECT_FALSE(Shown(name)) << name;
  EXPECT_EQ(UITestDriver::VisibleTexts("MobileCombatHUD"),
            (std::vector<std::string>{"JUMP", "GRENADE", "TYPE", "QAM // BATTLE ROYALE"}));

  // On the plane the Jump button makes the player leave it, and the parachute is active when the
  // tap returns.
  ASSERT_TRUE(UITestDriver::Tap("Jump"));
  auto* chute = player->GetComponent<BattleRoyale::ParachuteController>();
  ASSERT_TRUE(chute->IsActive());
  EXPECT_TRUE(Shown("MoveJoystick")) << "back for steering";
  for (const char* name : combat) EXPECT_FALSE(Shown(name)) << name;

  // The 60 s are only a ceiling: the run stops as soon as the parachute is inactive, and a descent
  // that does not end fails the test. The extra step after it covers an update order in which the
  // visibility ran before the parachute closed.
  ASSERT_TRUE(RunUntil([&] { return !chute->IsActive(); }, 60.0));
  Step();
  EXPECT_TRUE(Shown("MoveJoystick"));
  for (const char* name : combat) EXPECT_TRUE(Shown(name)) << name;
}

TEST_F(MobileMatchControlsInstallerTest, UseShowsTheContextActionAndTheReviveBarFollowsTheRevive) {
  // The squad id "sq-1" is also the team id of the player and of the mate below, which makes them
  // team mates for the revive.
  engine::GameObject::Create(std::string(Lobby::SquadLobbyState::ObjectName))
      ->AddComponent<Lobby::SquadLobbyState>()
      ->SetSquad("sq-1", true);
  InstallForPlayer();
  player->SetTeamId("sq-1");
  RunFor(0.2);
  EXPECT_EQ(UITestDriver::VisibleText("Interact"), "USE") << "nothing applies: not the fallback INTERACT";

  auto item = std::make_shared<Inventory::InventoryItem>();
  item->type = Inventory::InventoryItemType::Medkit;
  item->displayName = "Field Kit";
  auto* lootObject = engine::GameObject::Create("Loot");
  lootObject->transform()->SetPosition({0.0f, 0.0f, 2.0f});
  lootObject->AddComponent<engine::BoxCollider>();
  lootObject->AddComponent<Inventory::LootPickup>()->Configure(item, "loot-1", false);
  Step();
  // The loot is there, but one step of about 0.017 s has not reached the presenter's next refresh.
  // The 0.1 s that follow are longer than the interval of 0.08 s, so the label must have changed
  // by then.
  EXPECT_EQ(UITestDriver::VisibleText("Interact"), "USE") << "refreshed at most every 0.08 s";
  RunFor(0.1);
  EXPECT_EQ(UITestDriver::VisibleText("Interact"), "PICK UP FIELD KIT");
  // Taken away so that the pickup cannot compete with the revive for the label.
  engine::Destroy(lootObject);

  // A knocked team mate 1.5 m away: REVIVE, and while the button is held the bar fills from the left.
  auto* mateObject = engine::GameObject::Create("Mate");
  mateObject->transform()->SetPosition({1.5f, 0.0f, 0.0f});
  auto* mate = mateObject->AddComponent<BattleRoyale::MatchParticipant>().get();
  mate->ConfigureAsLocalPlayer("Mate");
  mate->SetTeamId("sq-1");
  mateObject->AddComponent<Player::PlayerKnockState>();
  Step();
  // The test does not add PlayerVitals itself; it comes along with the components above. With the
  // knock state in place, this damage leaves the mate knocked and open to a revive.
  mateObject->GetComponent<Player::PlayerVitals>()->ApplyDamage(500.0f);
  RunFor(0.1);
  EXPECT_EQ(UITestDriver::VisibleText("Interact"), "REVIVE");
  // The bar is found although no revive has run: it is created ahead of time and kept inactive.
  engine::GameObject* bar = Child("Interact")->transform()->Find("ReviveProgress")->gameObject();
  EXPECT_FALSE(bar->activeSelf());
  ASSERT_TRUE(UITestDriver::Press("Interact", 0));
  // Each step is 1/60 s, so 90 steps bring the progress to about 1.5 / 6 = 0.25, which is why the
  // fill is expected above 0.2.
  for (int i = 0; i < 90; ++i) Step();  // 1.5 s of the 6 s revive
  auto* revive = player->GetComponent<Player::PlayerReviveInteractor>();
  ASSERT_TRUE(revive->IsReviving());
  EXPECT_TRUE(bar->activeSelf());
  auto* fill = bar->transform()->Find("Fill")->gameObject()->GetComponent<engine::RectTransform>();
  // The bar can lag behind the revive by one refresh interval: 0.08 s of 6 s is about 0.013,
  // inside the tolerance of 0.02.
  EXPECT_NEAR(fill->anchorMax().x, revive->Progress01(), 0.02f);
  EXPECT_GT(fill->anchorMax().x, 0.2f);
  EXPECT_FLOAT_EQ(fill->anchorMax().y, 1.0f);
  UITestDriver::Release(0);
  // Longer than one refresh interval, so the presenter has had its turn to hide the bar.
  RunFor(0.1);
  EXPECT_FALSE(revive->IsReviving()) << "letting go cancels the revive";
  EXPECT_FALSE(bar->activeSelf());
}

TEST_F(MobileMatchControlsInstallerTest, ACaptureShowsFireWhereFireIsHitAndItsLabelsGlyphs) {
  InstallForPlayer();
  Step();
  const engine::DecodedImage image = engine::ScreenCapture::CapturePixels();
  ASSERT_EQ(image.width, 1920);
  auto at = [&](Vector2 p) {
    // Pixels are stored row after row, `width` to a row. The y value is used unflipped, so image
    // and screen positions share the same origin.
    return image.pixels[static_cast<std::size_t>(p.y) * image.width + static_cast<std::size_t>(p.x)].ToColor();
  };
  const Vector2 fire = *UITestDriver::ScreenCenter("Fire");
  const engine::Color accent = MobileMatchControlsInstaller::Accent;
  const engine::Color clear = camera->backgroundColor();
  const engine::Color c = at(fire);
  const float a = accent.a;  // over the look area's near-invisible tint and the camera's clear colour
  // Ordinary alpha blending with alpha 0.96: red becomes 0.9 x 0.96 + 0.2 x 0.04 = 0.872. The
  // tolerance of 0.02 absorbs the look area's tint and the rounding to stored pixel values.
  EXPECT_NEAR(c.r, accent.r * a + clear.r * (1 - a), 0.02f);
  EXPECT_NEAR(c.g, accent.g * a + clear.g * (1 - a), 0.02f);
  EXPECT_NEAR(c.b, accent.b * a + clear.b * (1 - a), 0.02f);

  // Pointer hits agree: a tap there holds FIRE.
  UITestDriver::Press(fire, 0);
  EXPECT_TRUE(bridge->FireHeld());
  UITestDriver::Release(0);

  // The label's glyphs: pixels of the label colour in its rectangle.
  auto* label = Child("Fire")->transform()->Find("Label")->gameObject()->GetComponent<engine::RectTransform>();
  // Corner 0 is the lower left and corner 2 the upper right. On an overlay canvas these are screen
  // pixels, so the loops can index the image with them directly.
  const auto corners = label->GetWorldCorners();
  const engine::Color text = MobileMatchControlsInstaller::TextColor;
  int glyph = 0;
  for (int y = static_cast<int>(corners[0].y); y < static_cast<int>(corners[2].y); ++y) {
    for (int x = static_cast<int>(corners[0].x); x < static_cast<int>(corners[2].x); ++x) {
      const engine::Color p = at({static_cast<float>(x), static_cast<float>(y)});
      // A pixel counts only when red, green and blue are all within 0.03 of the label colour, so
      // the blended edges of the glyphs are left out.
      glyph += std::fabs(p.r - text.r) < 0.03f && std::fabs(p.g - text.g) < 0.03f && std::fabs(p.b - text.b) < 0.03f;
    }
  }
  // The threshold is low on purpose: it shows that text was drawn, without depending on the exact
  // shape of the font.
  EXPECT_GT(glyph, 40) << "FIRE is written in the label colour";
}

}  // namespace
}  // namespace Zor::Hud
