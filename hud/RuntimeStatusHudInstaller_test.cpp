/*
 * Drives the status HUD through bare "Match" scenes and the seeded match, then reads it back from
 * its visible texts, public fields and pulse counters. The first two tests build only the objects
 * they name; the others boot the match and use taps, held fire and direct event calls. Read-outs
 * are mostly checked after a Step or RunFor, because they are redrawn by frames. The pulse
 * counters move inside the handlers themselves, so they can be compared straight after a call.
 */
#include "hud/RuntimeStatusHudInstaller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/testing/EngineTest.h"
#include "hud/testing/SeededMatchTest.h"
#include "match/SafeZoneController.h"
#include "player/PlayerVitals.h"

namespace Zor::Hud {
namespace {

using Texts = std::vector<std::string>;
using Phase = BattleRoyale::MatchManager::MatchPhase;

// Looks the component up afresh on each call, so a null result shows that the HUD has gone.
RuntimeStatusHudInstaller* StatusHud() { return engine::FindObjectOfType<RuntimeStatusHudInstaller>(); }
// Holds only what is visible, in order: a hidden crosshair or zone warning shows up as a missing
// entry, not as an empty one.
Texts ScreenOf(std::string_view canvas) { return engine::testing::UITestDriver::VisibleTexts(canvas); }

class RuntimeStatusHudTest : public engine::testing::EngineTest {};

// A player on its own in a "Match" scene with no manager, zone or weapon.
TEST_F(RuntimeStatusHudTest, VitalsReadRoundedUpWithBarsAndTheRestWaitsForTheMatch) {
  engine::SceneManager::RegisterScene("Match", nullptr);
  engine::SceneManager::Boot("Match", {}, {});
  auto* go = engine::GameObject::Create("Player");
  auto* vitals = go->AddComponent<Player::PlayerVitals>().get();
  // A maximum of 150 tells the HUD's fixed scale of 100 from the player's own maximum: 37.2 must
  // fill 0.372 of the bar, where 37.2 / 150 would give 0.248.
  vitals->maxHealth = 150.0f;
  go->AddComponent<BattleRoyale::MatchParticipant>()->ConfigureAsLocalPlayer("Player");
  ASSERT_TRUE(RuntimeStatusHudInstaller::EnsureInstalled());
  // A repeated install still reports success but must not add a second component.
  EXPECT_TRUE(RuntimeStatusHudInstaller::EnsureInstalled());
  EXPECT_EQ(engine::FindObjectsOfType<RuntimeStatusHudInstaller>().size(), 1u);
  RuntimeStatusHudInstaller* hud = StatusHud();
  Step();
  EXPECT_EQ(ScreenOf("RuntimeStatusHUD"),
            (Texts{"HP 100", "ARMOR 0", "ALIVE --", "AMMO -- / --", "LOADING MATCH", "+"}));

  struct Row {
    float health;
    const char* text;
    float fill;
    float offsetMaxX;
  };
  // Health is rounded up, so 0.5 still reads "HP 1" and only 0 reads "HP 0"; 150 is capped at 100
  // and a full bar. In the two lowest rows the fill's right inset of 3 gives way to 0, while the
  // top inset checked below stays.
  const Row rows[] = {
      {37.2f, "HP 38", 0.372f, -3.0f},
      {150.0f, "HP 100", 1.0f, -3.0f},
      {0.5f, "HP 1", 0.005f, 0.0f},
      {0.0f, "HP 0", 0.0f, 0.0f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    vitals->ApplyAuthoritativeHealth(row.health);
    Step();
    EXPECT_EQ(hud->healthText->text(), row.text);
    EXPECT_NEAR(hud->healthFill->anchorMax().x, row.fill, 1e-5f);
    EXPECT_NEAR(hud->healthFill->offsetMax().x, row.offsetMaxX, 1e-4f);
    EXPECT_NEAR(hud->healthFill->offsetMax().y, -3.0f, 1e-4f);
  }
  vitals->AddArmor(42.4f);  // no effect: dead
  EXPECT_EQ(hud->armorText->text(), "ARMOR 0");

  // A manager appears: found by the next search, half a second on at the latest.
  engine::GameObject::Create("MatchManager")->AddComponent<BattleRoyale::MatchManager>();
  RunFor(0.5);
  EXPECT_EQ(hud->phaseText->text(), "WAITING");
  EXPECT_EQ(hud->aliveText->text(), "ALIVE 0");

  // Leaving the match scene takes the component with it.
  engine::SceneManager::RegisterScene("Lobby", nullptr);
  engine::SceneManager::LoadScene("Lobby");
  Step();
  Step();
  EXPECT_EQ(StatusHud(), nullptr);
}

TEST_F(RuntimeStatusHudTest, AnExistingCanvasOfTheNameLeavesTheReadOutsEmpty) {
  engine::SceneManager::RegisterScene("Match", nullptr);
  engine::SceneManager::Boot("Match", {}, {});
  // A plain object with the canvas's name and no Canvas on it is enough to keep the HUD from
  // building its texts.
  engine::GameObject::Create("RuntimeStatusHUD");
  ASSERT_TRUE(RuntimeStatusHudInstaller::EnsureInstalled());
  RuntimeStatusHudInstaller* hud = StatusHud();
  Step();
  EXPECT_FALSE(hud->healthText);
  EXPECT_FALSE(hud->crosshair);
  // The marker's state is kept apart from its text, so a hit registers with no text to show; the
  // Step at the end runs a frame with that state and the empty references.
  hud->TriggerHitMarker(true);
  EXPECT_TRUE(hud->HitMarkerActive());
  Step();
}

class StatusHudMatchTest : public Testing::SeededMatchTest {};

// The countdown, the drop and the landing of the seeded match, read off the screen.
TEST_F(StatusHudMatchTest, TheCountdownDropAndLandingReadOut) {
  BootMatch();
  RuntimeStatusHudInstaller* hud = StatusHud();
  ASSERT_NE(hud, nullptr);
  // A zone whose circle is empty: every position is outside it.
  hud->safeZone = engine::GameObject::Create("EmptyZone")->AddComponent<BattleRoyale::SafeZoneController>().get();
  ASSERT_TRUE(RunUntil([] { return Manager()->CountdownRemaining() <= 7.2f; }, 2.0));
  // A frame of zero length redraws the texts without moving the countdown on. With about 7.2 s
  // left the phase reads 8, since the seconds are rounded up.
  Step(0.0f);
  EXPECT_EQ(ScreenOf("RuntimeStatusHUD"), (Texts{"HP 100", "ARMOR 0", "ALIVE 10", "AMMO 30 / 90", "STARTING 8"}))
      << "aboard: no crosshair, no zone warning";

  // Under the canopy: still neither.
  RunFor(1.0);
  ASSERT_TRUE(Driver::Tap("Jump"));
  ASSERT_TRUE(Local()->GetComponent<BattleRoyale::ParachuteController>()->IsActive());
  Step();
  EXPECT_FALSE(hud->crosshair->gameObject()->activeSelf());
  EXPECT_FALSE(hud->zoneWarning->gameObject()->activeSelf());
  RunUntilActive();
  EXPECT_EQ(hud->phaseText->text(), "ACTIVE");

  // Landed: the crosshair, and the warning outside the zone.
  auto* chute = Local()->GetComponent<BattleRoyale::ParachuteController>();
  ASSERT_TRUE(RunUntil([&] { return !chute->IsActive(); }, 60.0));
  Step();
  const Texts landed = ScreenOf("RuntimeStatusHUD");
  EXPECT_EQ(landed, (Texts{"HP 100", "ARMOR 0", "ALIVE 10", "AMMO 30 / 90", "ACTIVE", "RETURN TO SAFE ZONE", "+"}));
  // Only the zone is swapped back, so the warning's disappearance is down to the zone and not to
  // any move of the player.
  hud->safeZone = engine::FindObjectOfType<BattleRoyale::SafeZoneController>();
  Step();
  EXPECT_FALSE(hud->zoneWarning->gameObject()->activeSelf()) << "inside the match's zone";

  // The state is applied directly instead of playing the match out; its first value is the alive
  // count read below.
  Manager()->ApplyAuthoritativeState(3, 10, "", true);
  Step();
  EXPECT_EQ(hud->phaseText->text(), "FINISHED");
  EXPECT_EQ(hud->aliveText->text(), "ALIVE 3");
}

TEST_F(StatusHudMatchTest, HitsShowTheMarkerKillsTheRedOneAndOnlyTheWeaponInHandCounts) {
  BootMatch();
  JumpAndLand();
  RuntimeStatusHudInstaller* hud = StatusHud();
  auto* inventory = Local()->GetComponent<Inventory::PlayerInventory>();

  // FIRE held on the nearest bot until a round lands: a pale X at 32.
  Participant* bot = NearestBot();
  ASSERT_NE(bot, nullptr);
  ASSERT_TRUE(Driver::Press("Fire", 1));
  // Ends after 300 rounds of aiming or on the local player's death, so a run without a hit fails
  // the assertion below instead of hanging.
  for (int i = 0; i < 300 && hud->HitMarkerPulseCount() == 0 && Local()->IsAlive(); ++i) AimAt(bot->transform());
  // Released before the assertions, because a failing ASSERT leaves the test at once and would
  // skip it.
  Driver::Release(1);
  ASSERT_GT(hud->HitMarkerPulseCount(), 0) << "FIRE hit the bot";
  ASSERT_TRUE(hud->HitMarkerActive());
  EXPECT_FALSE(hud->HitMarkerWasKill());
  EXPECT_EQ(hud->hitMarkerText->text(), "X");
  EXPECT_EQ(hud->hitMarkerText->fontSize(), 32);
  EXPECT_EQ(hud->hitMarkerText->color(), RuntimeStatusHudInstaller::kHitMarkerColor);

  // The window: 0.2 s for a hit, 0.42 s for a kill (unscaled time).
  struct Window {
    bool killed;
    float seconds;
  };
  for (const Window w : {Window{false, 0.2f}, Window{true, 0.42f}}) {
    SCOPED_TRACE(w.seconds);
    // Longer than the longest window of 0.42 s, so the marker of the step before has run out and
    // cannot be mistaken for the new one.
    RunFor(0.5);
    ASSERT_FALSE(hud->HitMarkerActive());
    hud->OnHitConfirmed(12.0f, {}, w.killed);
    // Brackets the end of the window in frames of 0.01 s: a hit is checked at about 0.15 s and
    // 0.21 s around 0.2, a kill at about 0.37 s and 0.43 s around 0.42.
    RunFor(w.seconds - 0.05, 0.01f);
    EXPECT_TRUE(hud->hitMarkerText->gameObject()->activeSelf());
    RunFor(0.06, 0.01f);
    EXPECT_FALSE(hud->hitMarkerText->gameObject()->activeSelf());
  }
  const int pulses = hud->HitMarkerPulseCount();
  // The damage is tested before the kill flag: zero damage shows nothing even when it claims a
  // kill.
  hud->OnHitConfirmed(0.0f, {}, true);
  hud->OnNetworkPlayerHit("user-2", -1.0f, {});
  EXPECT_EQ(hud->HitMarkerPulseCount(), pulses) << "no damage, no marker";

  // A kill by FIRE: the red X at 40.
  bot->GetComponent<Player::PlayerVitals>()->ApplyAuthoritativeHealth(1.0f);
  ASSERT_TRUE(Driver::Press("Fire", 1));
  for (int i = 0; i < 300 && bot->IsAlive() && Local()->IsAlive(); ++i) AimAt(bot->transform());
  Driver::Release(1);
  ASSERT_FALSE(bot->IsAlive());
  EXPECT_TRUE(hud->HitMarkerWasKill());
  EXPECT_TRUE(hud->hitMarkerText->gameObject()->activeSelf());
  EXPECT_EQ(hud->hitMarkerText->fontSize(), 40);
  EXPECT_EQ(hud->hitMarkerText->color(), RuntimeStatusHudInstaller::kKillMarkerColor);

  // SWAP: hits of the weapon put away no longer count; the one in hand does.
  Combat::HitscanWeapon* before = inventory->ActiveWeapon();
  ASSERT_TRUE(Driver::Tap("Switch"));
  Combat::HitscanWeapon* after = inventory->ActiveWeapon();
  ASSERT_NE(before, after);
  const int swapped = hud->HitMarkerPulseCount();
  // Both events are raised on the weapon itself, without firing, to show that the HUD let go of
  // each of them at the switch.
  before->HitConfirmed.Raise(20.0f, {}, false);
  before->NetworkPlayerHit.Raise("user-2", 20.0f, {});
  EXPECT_EQ(hud->HitMarkerPulseCount(), swapped);
  after->NetworkPlayerHit.Raise("user-2", 20.0f, {});
  EXPECT_EQ(hud->HitMarkerPulseCount(), swapped + 1);
  EXPECT_FALSE(hud->HitMarkerWasKill()) << "a hit on a remote player is never a kill";
}

TEST_F(StatusHudMatchTest, TheDamageArrowPointsWhereTheDamageCameFrom) {
  BootMatch();
  JumpAndLand();
  RuntimeStatusHudInstaller* hud = StatusHud();
  engine::Transform* me = Local()->transform();
  auto* vitals = Local()->GetComponent<Player::PlayerVitals>();
  auto* source = engine::GameObject::Create("Shooter");
  // Angles are measured from the player's facing, and the arrow sits on a circle of radius 150 at
  // (150 sin angle, 150 cos angle): 90 degrees gives (150, 0) and 180 gives (0, -150). The 40 of
  // height in the second row must not change its angle.
  struct Row {
    const char* name;
    engine::Vector3 offset;  // from the player, in its frame
    float angle;
    engine::Vector2 position;
  };
  const Row rows[] = {
      {"behind", {0.0f, 0.0f, -6.0f}, 180.0f, {0.0f, -150.0f}},
      {"right, and high above", {8.0f, 40.0f, 0.0f}, 90.0f, {150.0f, 0.0f}},
      {"ahead", {0.0f, 0.0f, 3.0f}, 0.0f, {0.0f, 150.0f}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The offset is turned by the player's rotation, so "behind" and "right" hold whichever way
    // the landing left it facing.
    source->transform()->SetPosition(me->position() + me->rotation() * row.offset);
    const int pulses = hud->DamageDirectionPulseCount();
    vitals->ApplyDamage(1.0f, source->transform()->position(), {}, source);
    Step();
    EXPECT_EQ(hud->DamageDirectionPulseCount(), pulses + 1);
    // Directly behind may come out as 180 or -180, which are the same heading, hence the absolute
    // value.
    EXPECT_NEAR(std::abs(hud->DamageDirectionAngle()), row.angle, 0.05f);
    engine::Text* arrow = hud->damageDirectionText.get();
    EXPECT_TRUE(arrow->gameObject()->activeSelf());
    EXPECT_NEAR(arrow->rectTransform()->anchoredPosition().x, row.position.x, 0.05f);
    EXPECT_NEAR(arrow->rectTransform()->anchoredPosition().y, row.position.y, 0.05f);
    EXPECT_EQ(arrow->rectTransform()->sizeDelta(), engine::Vector2(54.0f, 54.0f));
    // The "^" turned by -angle: its tip (up) now points toward the source on the screen.
    const engine::Vector3 tip = arrow->transform()->localRotation() * engine::Vector3::up();
    EXPECT_NEAR(tip.x, row.position.x / 150.0f, 1e-3f);
    EXPECT_NEAR(tip.y, row.position.y / 150.0f, 1e-3f);
  }
  RunFor(0.8);
  EXPECT_FALSE(hud->damageDirectionText->gameObject()->activeSelf()) << "0.78 s";

  // The player's own objects and harmless hits show nothing.
  const int pulses = hud->DamageDirectionPulseCount();
  vitals->ApplyDamage(1.0f, me->position(), {}, Local()->gameObject());
  vitals->ApplyDamage(1.0f, me->position(), {},
                      Local()->GetComponent<Inventory::PlayerInventory>()->ActiveWeapon()->gameObject());
  // Calls the handler directly to give it a harmless hit with a valid source, so the zero damage
  // alone has to stop it.
  hud->OnDamagedDetailed(0.0f, {}, source);
  // Straight overhead leaves no horizontal offset, so there is no heading to point at and no pulse
  // may be counted.
  source->transform()->SetPosition(me->position() + engine::Vector3(0.0f, 5.0f, 0.0f));
  vitals->ApplyDamage(1.0f, source->transform()->position(), {}, source);
  EXPECT_EQ(hud->DamageDirectionPulseCount(), pulses);
}

}  // namespace
}  // namespace Zor::Hud
