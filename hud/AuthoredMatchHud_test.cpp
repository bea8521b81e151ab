// The scene-authored match HUD: its widgets made by hand in the booted match (or a small scene of its own), wired the
// way an authored scene wires them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/core/PlayerPrefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "hud/BattleRoyaleHud.h"
#include "hud/CrosshairController.h"
#include "hud/HudAdaptiveVisibility.h"
#include "hud/HudScaleController.h"
#include "hud/MatchHudBinding.h"
#include "hud/MatchHudStatusBinder.h"
#include "hud/testing/SeededMatchTest.h"
#include "match/MatchSceneAssembler.h"
#include "match/SafeZoneController.h"

namespace Zor::Hud {
namespace {

using BattleRoyale::MatchManager;
using engine::GameObject;
using engine::Vector3;

// Makes a child object of `parent` with a T on it and returns the component, not the object;
// callers reach the object through gameObject().
template <class T>
T* Widget(const std::string& name, engine::Transform* parent) {
  return GameObject::Create(name, parent)->AddComponent<T>().get();
}

/// An authored HUD: the controller and its binding on one object, every widget and anchor under it; the binding's
/// compass left out when asked.
struct AuthoredHud {
  explicit AuthoredHud(bool withCompass = true) {
    root = GameObject::Create("AuthoredHud");
    // The root stays inactive until every field below is set, so the binding meets its widgets, or
    // the one left out, only at the activation that ends the constructor.
    root->SetActive(false);
    engine::Transform* t = root->transform();
    hud = root->AddComponent<BattleRoyaleHud>().get();
    binding = root->AddComponent<MatchHudBinding>().get();
    binding->hud = hud;
    binding->healthBar = Widget<engine::Slider>("HealthBar", t);
    binding->armorBar = Widget<engine::Slider>("ArmorBar", t);
    binding->ammoText = Widget<engine::Text>("Ammo", t);
    binding->aliveText = Widget<engine::Text>("Alive", t);
    binding->medkitText = Widget<engine::Text>("Medkits", t);
    binding->safeZoneWarningText = Widget<engine::Text>("ZoneWarning", t);
    binding->reloadButton = Widget<engine::Button>("ReloadButton", t);
    binding->healButton = Widget<engine::Button>("HealButton", t);
    if (withCompass) binding->compassRoot = Widget<engine::RectTransform>("Compass", t);
    binding->minimapRoot = Widget<engine::RectTransform>("Minimap", t);
    binding->movementJoystickRoot = Widget<engine::RectTransform>("Joystick", t);
    binding->actionButtonsRoot = Widget<engine::RectTransform>("Actions", t);
    binding->weaponPanelRoot = Widget<engine::RectTransform>("WeaponPanel", t);
    root->SetActive(true);
  }
  GameObject* root = nullptr;
  BattleRoyaleHud* hud = nullptr;
  MatchHudBinding* binding = nullptr;
};

class AuthoredHudMatchTest : public Testing::SeededMatchTest {
 protected:
  static Player::PlayerVitals* Vitals() { return Local()->GetComponent<Player::PlayerVitals>(); }
  static Inventory::PlayerInventory* Bag() { return Local()->GetComponent<Inventory::PlayerInventory>(); }
  static BattleRoyale::SafeZoneController* Zone() { return engine::FindObjectOfType<BattleRoyale::SafeZoneController>(); }
  /// The sources handed over as the match scene assembler hands them to a scene's authored HUD.
  static void Wire() { BattleRoyale::MatchSceneAssembler::WireExistingHud(Local()->gameObject()); }
  // Works out the expected label from the live inventory in the form RedrawAmmo writes, with 0
  // rounds when no weapon is in hand, so the test does not depend on the numbers of a particular
  // loadout.
  static std::string AmmoLabel() {
    Combat::HitscanWeapon* active = Bag()->ActiveWeapon();
    return std::to_string(active ? active->AmmoInMagazine() : 0) + " / " +
           std::to_string(Bag()->GetReserveAmmoForActiveWeapon());
  }
};

// One match carries all the steps, so each starts from the state the one before left: the health
// set for the bars, the weapon swapped in, then the kits and the player's position.
TEST_F(AuthoredHudMatchTest, TheWiredHudDrawsTheBarsAmmunitionCountsAndZoneWarning) {
  BootMatch();
  JumpAndLand();
  AuthoredHud authored;
  BattleRoyaleHud* hud = authored.hud;
  // Checked before Wire because widgets and sources arrive by separate routes: activating the
  // authored object brings the widgets, Wire brings the sources.
  ASSERT_EQ(hud->healthBar.get(), authored.binding->healthBar.get()) << "the binding hands its widgets over";
  Wire();
  EXPECT_EQ(hud->Vitals(), Vitals());
  EXPECT_EQ(hud->Inventory(), Bag());
  EXPECT_EQ(hud->Manager(), Manager());
  EXPECT_EQ(hud->Zone(), Zone());
  EXPECT_EQ(hud->Player(), Local()->transform());
  EXPECT_TRUE(hud->Subscribed());

  // Bars: health 55 off 100 reads 0.45, full armour 1.
  Vitals()->AddArmor(Vitals()->MaxArmor());
  // The HUD divides armour by a fixed 100, so the full bar expected below holds only if the
  // maximum is 100 too.
  ASSERT_EQ(Vitals()->Armor(), 100.0f);
  Vitals()->ApplyAuthoritativeHealth(45.0f);
  // Nothing asks for a redraw here: the new health has to reach the bar through the vitals'
  // Changed event, as 45 / 100.
  EXPECT_FLOAT_EQ(hud->healthBar->value(), 0.45f);
  EXPECT_FLOAT_EQ(hud->armorBar->value(), 1.0f);
  EXPECT_EQ(hud->aliveText->text(), std::to_string(Manager()->AliveCount()));
  // The wording is written by a full redraw whether or not the warning is showing; Update decides
  // its visibility.
  EXPECT_EQ(hud->zoneWarningText->text(), "RETURN TO THE SAFE ZONE");

  // Ammunition: the weapon in hand is observed; SWAP moves the observation to the other weapon.
  Combat::HitscanWeapon* first = Bag()->ActiveWeapon();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(hud->ObservedWeapon(), first);
  EXPECT_EQ(hud->ammoText->text(), AmmoLabel());
  ASSERT_TRUE(Driver::Tap("Switch"));
  Combat::HitscanWeapon* second = Bag()->ActiveWeapon();
  // Two distinct weapons are needed, or the checks below could not tell a moved observation from
  // an unchanged one.
  ASSERT_NE(second, first);
  EXPECT_EQ(hud->ObservedWeapon(), second);
  EXPECT_EQ(hud->ammoText->text(), AmmoLabel());
  // An ammunition event of the weapon in hand redraws; the other's no longer does.
  second->AmmoChanged.Raise(0);
  EXPECT_EQ(hud->ammoText->text(), AmmoLabel());
  // A marker that any redraw would overwrite. It survives the first weapon's event only if the HUD
  // took its handler off that weapon at the swap.
  hud->ammoText->SetText("stale");
  first->AmmoChanged.Raise(0);
  EXPECT_EQ(hud->ammoText->text(), "stale");

  // Heal: off at 99.95, on at 99.85 (with a kit); RELOAD and HEAL taps act through the inventory.
  Bag()->SetMedkitCount(2);
  Vitals()->ApplyAuthoritativeHealth(99.95f);
  // A change of vitals redraws only the bars. The heal button is worked out in RedrawInventory, so
  // the inventory's event is raised to run it.
  Bag()->InventoryChanged.Raise();
  EXPECT_FALSE(hud->healButton->interactable());
  EXPECT_EQ(hud->medkitText->text(), "2");
  Vitals()->ApplyAuthoritativeHealth(99.85f);
  Bag()->InventoryChanged.Raise();
  EXPECT_TRUE(hud->healButton->interactable());
  // Goes the whole way of a tap: the button's onClick calls the HUD's Heal, which asks the
  // inventory to use a kit.
  hud->healButton->Press();
  EXPECT_TRUE(Bag()->IsHealing());

  // The zone warning: hidden on the edge, shown a step beyond it.
  BattleRoyale::SafeZoneController* zone = Zone();
  const Vector3 c = zone->Center();
  const float r = zone->CurrentRadius();
  // Only x is offset and z sits on the centre, so the horizontal distance from the centre is the
  // radius itself.
  Local()->transform()->SetPosition({c.x + r, Local()->transform()->position().y, c.z});
  // Update is called directly, so the warning is judged for this position without running a whole
  // frame of the match in between.
  hud->Update();
  // Adding r to c.x and subtracting c.x again can round to a neighbouring float; this stops the
  // test if the player is not precisely on the edge.
  ASSERT_EQ(Local()->transform()->position().x - c.x, r) << "exactly on the edge";
  EXPECT_FALSE(hud->zoneWarningText->gameObject()->activeSelf()) << "the edge counts as inside";
  Local()->transform()->SetPosition({c.x + r + 1.0f, Local()->transform()->position().y, c.z});
  hud->Update();
  EXPECT_TRUE(hud->zoneWarningText->gameObject()->activeSelf());
  Local()->transform()->SetPosition({c.x, Local()->transform()->position().y, c.z});
  hud->Update();
  EXPECT_FALSE(hud->zoneWarningText->gameObject()->activeSelf());

  // Disabled: no longer subscribed, nothing observed.
  hud->SetEnabled(false);
  EXPECT_FALSE(hud->Subscribed());
  EXPECT_EQ(hud->ObservedWeapon(), nullptr);
  hud->ammoText->SetText("off");
  // The inventory and the text are both still set on the HUD, so a handler left attached would
  // replace the marker with the ammunition label.
  Bag()->InventoryChanged.Raise();
  EXPECT_EQ(hud->ammoText->text(), "off");
}

// One absent widget is enough to hold back the whole set: the binding hands over none of them, not
// even the health bar it does have.
TEST_F(AuthoredHudMatchTest, ABindingWithoutItsCompassLogsAndDisablesItself) {
  BootMatch();
  AuthoredHud authored(false);
  EXPECT_FALSE(authored.binding->IsComplete());
  EXPECT_FALSE(authored.binding->enabled());
  EXPECT_TRUE(log().Contains(std::string(MatchHudBinding::kIncompleteError)));
  EXPECT_EQ(authored.hud->healthBar.get(), nullptr) << "the HUD is left unconfigured";
  // Wiring is attempted all the same, so the health change that follows is tried on a HUD whose
  // widgets are null.
  Wire();
  Vitals()->ApplyAuthoritativeHealth(50.0f);  // nothing to draw on; no crash
}

// ---- The pieces without a match ----

class AuthoredHudPiecesTest : public engine::testing::EngineTest {};

TEST_F(AuthoredHudPiecesTest, TheStatusBinderShowsTheCountdownRoundedUpAndLive) {
  auto* manager = GameObject::Create("MatchManager")->AddComponent<MatchManager>().get();
  // Keeps the manager waiting until BeginCountdown is called by hand, which gives the WAITING
  // label a moment to be checked.
  manager->autoStart = false;
  // A fraction below one half tells rounding up from rounding to nearest: 4.2 gives 5 by the first
  // and 4 by the second.
  manager->preMatchCountdown = 4.2f;
  manager->minimumParticipantsToStart = 1;
  auto* me = GameObject::Create("Me")->AddComponent<BattleRoyale::MatchParticipant>().get();
  me->ConfigureAsLocalPlayer("Me");
  GameObject::Create("Bot")->AddComponent<BattleRoyale::MatchParticipant>()->ConfigureAsBot("Bot");
  GameObject* go = GameObject::Create("Status");
  go->SetActive(false);
  auto* binder = go->AddComponent<MatchHudStatusBinder>().get();
  binder->aliveText = Widget<engine::Text>("Alive", go->transform());
  binder->countdownText = Widget<engine::Text>("Countdown", go->transform());
  binder->phaseText = Widget<engine::Text>("Phase", go->transform());
  go->SetActive(true);
  // The test never assigns this field; the binder has found the manager by itself by the time it
  // is active.
  EXPECT_EQ(binder->matchManager.get(), manager) << "the scene's manager";
  EXPECT_EQ(binder->phaseText->text(), "WAITING");
  EXPECT_FALSE(binder->countdownText->gameObject()->activeSelf());

  manager->BeginCountdown();
  ASSERT_EQ(manager->Phase(), MatchManager::MatchPhase::Countdown);
  EXPECT_EQ(binder->phaseText->text(), "COUNTDOWN");
  EXPECT_TRUE(binder->countdownText->gameObject()->activeSelf());
  EXPECT_EQ(binder->countdownText->text(), "5") << "4.2 s left reads 5";
  EXPECT_EQ(binder->aliveText->text(), "2");
  // Runs 0.1 s past the 4.2 s countdown, so the phase has changed even if the frames do not add up
  // to precisely 4.2.
  RunFor(4.3);
  EXPECT_EQ(manager->Phase(), MatchManager::MatchPhase::Active);
  EXPECT_EQ(binder->phaseText->text(), "LIVE");
  EXPECT_FALSE(binder->countdownText->gameObject()->activeSelf());
  // The label is asked for directly, since this test does not play a match through to its end.
  EXPECT_EQ(MatchHudStatusBinder::PhaseLabel(MatchManager::MatchPhase::Finished), "FINISHED");
}

TEST_F(AuthoredHudPiecesTest, AGroupFadesOutInAboutAnEleventhOfASecondAndStopsTakingTapsAtOnce) {
  GameObject* go = GameObject::Create("Adaptive");
  auto* adaptive = go->AddComponent<HudAdaptiveVisibility>().get();
  auto* backpack = Widget<engine::CanvasGroup>("Backpack", go->transform());
  auto* drop = Widget<engine::CanvasGroup>("Drop", go->transform());
  adaptive->backpackGroup = backpack;
  adaptive->dropGroup = drop;
  // Puts the drop group at its hidden value beforehand. Starting from 1, it would still be fading
  // after the single step below.
  drop->SetAlpha(0.0f);
  Step();
  EXPECT_FLOAT_EQ(backpack->alpha(), 1.0f);
  EXPECT_TRUE(backpack->interactable());
  EXPECT_FLOAT_EQ(drop->alpha(), 0.0f) << "drop mode is off at first";
  EXPECT_FALSE(drop->blocksRaycasts());

  adaptive->SetBackpackAvailable(false);
  Step();
  EXPECT_FALSE(backpack->interactable()) << "taps stop in the first frame";
  EXPECT_FALSE(backpack->blocksRaycasts());
  EXPECT_FLOAT_EQ(backpack->alpha(), 0.85f);
  // 9 alpha a second at 60 frames a second: 0.15 a frame, so the seventh frame (0.117 s) lands on 0.
  int frames = 1;
  // The count starts at 1 for the step already taken. Six frames leave 1 - 6 × 0.15 = 0.10, less
  // than one frame's share, so the seventh must stop at 0 instead of reaching -0.05. The limit of
  // 60 turns a fade that never ends into a failed check, not a hang.
  while (backpack->alpha() > 0.0f && frames < 60) {
    Step();
    ++frames;
  }
  EXPECT_EQ(frames, 7);
  EXPECT_EQ(backpack->alpha(), 0.0f);

  adaptive->SetDropMode(true);
  Step();
  EXPECT_TRUE(drop->interactable()) << "above 0.01 and wished";
  // One step has brought the group to 0.15; the other 0.85 takes six more frames, and 0.2 s holds
  // about twelve. The comparison with 1 is exact, so the fade must not overshoot.
  RunFor(0.2);
  EXPECT_EQ(drop->alpha(), 1.0f);
}

TEST_F(AuthoredHudPiecesTest, TheHudScaleIsClampedStoredAndReadBackWithANaNCountingAsAbsent) {
  // Each call builds a fresh controller, which stands for a new session reading the stored scale.
  // It is activated only after hudRoot is set, so the scale it reads has something to act on.
  const auto make = [] {
    GameObject* hudRoot = GameObject::Create("HudRoot");
    GameObject* go = GameObject::Create("Scale");
    go->SetActive(false);
    auto* controller = go->AddComponent<HudScaleController>().get();
    controller->hudRoot = hudRoot->transform();
    go->SetActive(true);
    return controller;
  };
  HudScaleController* scale = make();
  EXPECT_FLOAT_EQ(scale->GetScale(), 1.0f);
  scale->SetScale(1.5f);
  EXPECT_FLOAT_EQ(scale->GetScale(), 1.2f);
  EXPECT_FLOAT_EQ(engine::PlayerPrefs::GetFloat(HudScaleController::PrefKey, 0.0f), 1.2f);
  EXPECT_EQ(scale->hudRoot->localScale(), Vector3(1.2f, 1.2f, 1.2f));
  // Comparisons with NaN are false, so an ordinary clamp would let it through; it has to be turned
  // away separately.
  scale->SetScale(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(scale->GetScale(), 1.2f) << "not a number: nothing changes";

  struct Case {
    float stored;
    float read;
  };
  // The accepted range is 0.8 to 1.2: 0.5 is raised to 0.8 and 7 lowered to 1.2. Infinity reads as
  // 1, like NaN, and is not clamped to 1.2 as a merely large number would be.
  const Case cases[] = {{0.9f, 0.9f},
                        {0.5f, 0.8f},
                        {7.0f, 1.2f},
                        {std::numeric_limits<float>::quiet_NaN(), 1.0f},
                        {std::numeric_limits<float>::infinity(), 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // Written straight to the preferences because SetScale clamps first and would never store most
    // of these values.
    engine::PlayerPrefs::SetFloat(HudScaleController::PrefKey, c.stored);
    HudScaleController* read = make();
    EXPECT_FLOAT_EQ(read->GetScale(), c.read);
    EXPECT_FLOAT_EQ(read->hudRoot->localScale().x, c.read);
  }
}

TEST_F(AuthoredHudPiecesTest, TheCrosshairGapEasesTowardsTheFiringGap) {
  GameObject* go = GameObject::Create("Crosshair");
  go->SetActive(false);
  auto* crosshair = go->AddComponent<CrosshairController>().get();
  crosshair->root = go->AddComponent<engine::RectTransform>().get();
  for (int i = 0; i < 4; ++i) crosshair->lines.emplace_back(Widget<engine::Image>("Line", go->transform()));
  go->SetActive(true);
  EXPECT_EQ(crosshair->lines[1]->rectTransform()->anchoredPosition(), engine::Vector2(10.0f, 0.0f));
  crosshair->SetFiring(true);
  Step();
  // Easing covers a share 1 - e^(-14 × dt) of the remaining distance each frame. At 1/60 s that is
  // about 0.208 of the 10 units between gaps 10 and 20, so one frame gives about 12.08.
  const float expected = 10.0f + 10.0f * (1.0f - std::exp(-14.0f / 60.0f));
  EXPECT_NEAR(crosshair->CurrentGap(), expected, 1e-3f);
  EXPECT_NEAR(crosshair->lines[3]->rectTransform()->anchoredPosition().y, -expected, 1e-3f);
  // After 2 s the remaining distance has shrunk by a factor of e^-28, far below the tolerance.
  RunFor(2.0);
  EXPECT_NEAR(crosshair->CurrentGap(), 20.0f, 1e-3f);
  crosshair->SetVisible(false);
  EXPECT_FALSE(go->activeSelf());
}

}  // namespace
}  // namespace Zor::Hud
