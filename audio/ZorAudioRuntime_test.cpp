/*
 * Checks the audio service through what it leaves behind: the play records of the audio monitor,
 * the volumes and mute flags of its six sources and, in one test, the mixed signal itself. Tests
 * boot a bare scene with the service's start-up hook, build players, weapons or a match manager by
 * hand, raise their events directly and read the records. The service finds such objects only by
 * polling, so tests let more than 0.5 s pass between creating something and expecting a sound from
 * it. Records accumulate across scene loads within a test, so later counts include earlier plays.
 */
#include "audio/ZorAudioRuntime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "content/AudioContent.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioMonitor.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Resources.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/testing/EngineTest.h"
#include "match/DropPlanePassenger.h"
#include "match/MatchManager.h"
#include "match/MatchParticipant.h"
#include "match/ParachuteController.h"
#include "match/SafeZoneController.h"
#include "player/HitscanWeapon.h"
#include "player/PlayerInventory.h"
#include "player/PlayerVitals.h"
#include "player/ThirdPersonMotor.h"

namespace Zor::Audio {
namespace {

using BattleRoyale::MatchManager;
using engine::AudioMonitor;

/// The effects source's own volume: one-shot records carry it times the volume handed over.
constexpr float kEffects = 0.78f;

// Gives each test two identical scenes, the registered clips and helpers for booting, loading,
// counting plays and building a player.
class ZorAudioRuntimeTest : public engine::testing::EngineTest {
 protected:
  // Clips and scenes must be registered before Boot, because the service looks its clips up at
  // start-up and logs those it can't find.
  void SetUp() override {
    EngineTest::SetUp();
    Content::RegisterAudioContent();
    for (const char* name : {"Lobby", "Match"}) {
      engine::SceneManager::RegisterScene(name, [] {
        engine::GameObject::Create("Listener")->AddComponent<engine::AudioListener>();
        auto* ground = engine::GameObject::Create("Ground");
        // The box is 1 high and centred at -0.5, so its top lies exactly at y = 0, where the
        // players are placed.
        ground->transform()->SetPosition({0, -0.5f, 0});
        ground->AddComponent<engine::BoxCollider>()->SetSize({2000, 1, 2000});
      });
    }
  }
  // Empties the resource registry while the engine fixture is still up, so registered clips don't
  // carry over into the next test.
  void TearDown() override {
    engine::Resources::Clear();
    EngineTest::TearDown();
  }
  // Starts the scene with the service's hook in the start-up list, then runs one frame so that the
  // service's first update has happened before a test looks at it.
  void Boot(const char* scene = "Match") {
    engine::SceneManager::Boot(scene, {{"audio", &ZorAudioRuntime::Bootstrap}}, {});
    Step();
  }
  void Load(const char* scene) {
    engine::SceneManager::LoadScene(scene);
    Step();
  }
  static ZorAudioRuntime& Service() { return *ZorAudioRuntime::Instance(); }
  // Counts plays since the start of the test, not since the last scene load.
  static std::size_t Count(const char* clip) { return AudioMonitor::PlayedClip(clip).size(); }
  // Needs at least one recorded play of the clip, since it reads the last element without checking
  // for an empty list.
  static float LastVolume(const char* clip) { return AudioMonitor::PlayedClip(clip).back().volume; }

  /// The local player standing on the ground, with the companions the service binds.
  struct LocalPlayer {
    engine::GameObject* go = nullptr;
    BattleRoyale::MatchParticipant* participant = nullptr;
    Player::ThirdPersonMotor* motor = nullptr;
    BattleRoyale::DropPlanePassenger* passenger = nullptr;
    BattleRoyale::ParachuteController* parachute = nullptr;
    Inventory::PlayerInventory* inventory = nullptr;
    Player::PlayerVitals* vitals = nullptr;
  };
  // Builds a complete player and waits until the service has bound it. Call it after Boot, and
  // again after each Load, because the player is an ordinary scene object and goes with its scene.
  // A match manager created just before it is picked up during the same wait.
  LocalPlayer MakeLocalPlayer(const engine::Vector3& at = {0, 0, 0}) {
    LocalPlayer p;
    p.go = engine::GameObject::Create("LocalPlayer");
    p.go->transform()->SetPosition(at);
    p.motor = p.go->AddComponent<Player::ThirdPersonMotor>().get();
    auto* controller = p.go->GetComponent<engine::CharacterController>();
    // A capsule 2 high centred at y = 1 spans 0 to 2, so its foot is at the object's origin and
    // rests on the ground's top.
    controller->SetHeight(2.0f);
    controller->SetCenter({0, 1, 0});  // standing on its origin
    p.vitals = p.go->AddComponent<Player::PlayerVitals>().get();
    p.participant = p.go->AddComponent<BattleRoyale::MatchParticipant>().get();
    p.participant->ConfigureAsLocalPlayer("Me");
    p.inventory = p.go->AddComponent<Inventory::PlayerInventory>().get();
    p.parachute = p.go->AddComponent<BattleRoyale::ParachuteController>().get();
    p.passenger = p.go->AddComponent<BattleRoyale::DropPlanePassenger>().get();
    RunFor(0.6);  // bound at the next 0.5 s look-up, settled on the ground
    return p;
  }
};

// Covers the stored values around 1, including 2 and -1, to show that a switch compares with
// exactly 1 rather than testing for non-zero.
TEST_F(ZorAudioRuntimeTest, SwitchesAreOnOnlyAtExactlyOne) {
  struct Case {
    const char* what;
    std::function<void()> store;
    bool on;
  };
  const std::vector<Case> cases = {
      {"absent", [] {}, true},
      {"1", [] { engine::PlayerPrefs::SetInt("zor_music", 1), engine::PlayerPrefs::SetInt("zor_sfx", 1); }, true},
      {"0", [] { engine::PlayerPrefs::SetInt("zor_music", 0), engine::PlayerPrefs::SetInt("zor_sfx", 0); }, false},
      {"2", [] { engine::PlayerPrefs::SetInt("zor_music", 2), engine::PlayerPrefs::SetInt("zor_sfx", 2); }, false},
      {"-1", [] { engine::PlayerPrefs::SetInt("zor_music", -1), engine::PlayerPrefs::SetInt("zor_sfx", -1); }, false},
  };
  Boot("Lobby");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from empty preferences; otherwise the values of the case before would
    // remain stored.
    engine::PlayerPrefs::DeleteAll();
    c.store();
    EXPECT_EQ(ZorAudioRuntime::MusicEnabled(), c.on);
    EXPECT_EQ(ZorAudioRuntime::SfxEnabled(), c.on);
    ZorAudioRuntime::ApplySettings();
    for (auto* s : {Service().musicSource.get(), Service().ambienceSource.get(), Service().effectsSource.get(),
                    Service().planeSource.get(), Service().windSource.get(), Service().vehicleSource.get()}) {
      EXPECT_EQ(s->mute(), !c.on) << s->gameObject()->name();
    }
    // Earlier cases have already played this clip, so the check is on the difference: one more
    // play when on, none when off.
    const std::size_t clicks = Count("qam_ui_click");
    ZorAudioRuntime::PlayUiClick();
    EXPECT_EQ(Count("qam_ui_click"), clicks + (c.on ? 1 : 0));
  }
  // Music and effects apart: ambience follows the effects switch.
  engine::PlayerPrefs::SetInt("zor_music", 1);
  engine::PlayerPrefs::SetInt("zor_sfx", 0);
  ZorAudioRuntime::ApplySettings();
  EXPECT_FALSE(Service().musicSource->mute());
  EXPECT_TRUE(Service().ambienceSource->mute());
}

TEST_F(ZorAudioRuntimeTest, SetsUpItsSourcesClipsAndEachScenesLoops) {
  Boot("Lobby");
  auto* go = engine::GameObject::Find("ZorAudioRuntime");
  ASSERT_NE(go, nullptr);
  EXPECT_TRUE(go->isPersistent());
  // One child object per source.
  EXPECT_EQ(go->transform()->childCount(), 6);
  for (auto* s : {Service().musicSource.get(), Service().ambienceSource.get(), Service().effectsSource.get(),
                  Service().planeSource.get(), Service().windSource.get(), Service().vehicleSource.get()}) {
    EXPECT_FLOAT_EQ(s->spatialBlend(), 0.0f);
    EXPECT_FALSE(s->playOnAwake());
  }
  EXPECT_EQ(Service().musicSource->clip()->name(), "qam_lobby_theme");
  EXPECT_FLOAT_EQ(Service().musicSource->volume(), 0.3f);
  EXPECT_FLOAT_EQ(Service().ambienceSource->volume(), 0.035f);
  EXPECT_EQ(Service().planeSource->clip()->name(), "qam_plane_engine_loop");
  for (auto* s : {Service().musicSource.get(), Service().ambienceSource.get(), Service().planeSource.get(),
                  Service().windSource.get(), Service().vehicleSource.get()}) {
    EXPECT_TRUE(s->isPlaying()) << s->gameObject()->name();
  }
  // The fading loops run from the start at volume 0, so a fade only has to move the volume and
  // never has to start playback.
  EXPECT_FLOAT_EQ(Service().planeSource->volume(), 0.0f);
  EXPECT_FALSE(log().Contains("QAM audio asset missing"));

  Load("Match");
  // Loading the match scene lowers the theme from 0.3 to 0.1 and raises the ambience from 0.035 to
  // 0.16, without restarting the theme.
  EXPECT_FLOAT_EQ(Service().musicSource->volume(), 0.1f);
  EXPECT_FLOAT_EQ(Service().ambienceSource->volume(), 0.16f);
  EXPECT_EQ(AudioMonitor::PlayedClip("qam_lobby_theme").size(), 1u) << "the same theme keeps playing";
  // The service survived the load, and no second one was made for the new scene.
  EXPECT_EQ(engine::FindObjectsOfType<ZorAudioRuntime>().size(), 1u);

  // A second service destroys itself.
  auto* second = engine::GameObject::Create("Second");
  second->AddComponent<ZorAudioRuntime>();
  Step();
  EXPECT_TRUE(second->IsDestroyed());
}

TEST_F(ZorAudioRuntimeTest, AMissingClipLogsOneErrorAndLeavesItsSoundSilent) {
  // Must come before Boot, since the missing clip is reported while the service sets itself up.
  engine::Resources::Unregister("Audio/qam_ui_click");
  Boot("Lobby");
  EXPECT_EQ(log().CountContaining("QAM audio asset missing; sound disabled: qam_ui_click"), 1);
  EXPECT_EQ(log().CountContaining("QAM audio asset missing"), 1);
  ZorAudioRuntime::PlayUiClick();
  // The action tap shares the click's clip, so it falls silent with it, while the back sound has
  // its own clip and still plays.
  ZorAudioRuntime::PlayActionTap();
  ZorAudioRuntime::PlayUiBack();
  EXPECT_EQ(Count("qam_ui_back"), 1u);
  EXPECT_EQ(AudioMonitor::played().size(), 6u) << "the five loops and the back sound";
}

TEST_F(ZorAudioRuntimeTest, InterfaceSoundsPlayAtTheirVolumesAndNothingWithoutAService) {
  // No service exists yet: these calls must neither fail nor leave a record.
  ZorAudioRuntime::PlayUiClick();
  ZorAudioRuntime::ApplySettings();
  EXPECT_TRUE(AudioMonitor::played().empty());
  Boot("Lobby");
  const struct {
    void (*play)();
    const char* clip;
    float volume;
  } cases[] = {{&ZorAudioRuntime::PlayUiClick, "qam_ui_click", 0.6f},
               {&ZorAudioRuntime::PlayUiConfirm, "qam_ui_confirm", 0.72f},
               {&ZorAudioRuntime::PlayUiBack, "qam_ui_back", 0.62f},
               {&ZorAudioRuntime::PlayActionTap, "qam_ui_click", 0.22f},
               {&ZorAudioRuntime::PlayEmptyWeapon, "qam_empty", 0.64f}};
  // Click and action tap use one clip at different volumes, so the volume is read right after each
  // call: 0.78 * 0.6 = 0.468 for the click and 0.78 * 0.22 = 0.1716 for the tap.
  for (const auto& c : cases) {
    c.play();
    EXPECT_FLOAT_EQ(LastVolume(c.clip), kEffects * c.volume) << c.clip;
    EXPECT_TRUE(AudioMonitor::played().back().oneShot);
  }
}

// Muting a source that is already playing creates no play record, so this test measures the level
// of the theme's 220 Hz tone in the mixed output instead.
TEST_F(ZorAudioRuntimeTest, TheMixHearsApplySettingsSilenceMusicAlreadyPlaying) {
  engine::AudioMixer::Enable();
  Boot("Lobby");
  RunFor(0.5);
  // Looks at the last 0.25 s of the mix. Every wait before a measurement is longer than that, so
  // the window holds no sound from before the last change.
  const auto theme = [] {
    return engine::AudioMixer::ToneLevel(engine::AudioMixer::Recent(0.25f), 2, 0, engine::AudioMixer::kSampleRate,
                                         220.0f);
  };
  // The expected level is about 0.8 * 0.3 = 0.24, which leaves some room above the 0.2 limit.
  EXPECT_GT(theme(), 0.2f);  // 0.8 amplitude at volume 0.3
  engine::PlayerPrefs::SetInt("zor_music", 0);
  ZorAudioRuntime::ApplySettings();
  const std::size_t plays = AudioMonitor::played().size();
  RunFor(0.3);
  EXPECT_LT(theme(), 0.001f);
  EXPECT_EQ(AudioMonitor::played().size(), plays) << "no play record says so: only the mix does";
  engine::PlayerPrefs::SetInt("zor_music", 1);
  ZorAudioRuntime::ApplySettings();
  RunFor(0.3);
  EXPECT_GT(theme(), 0.2f);
}

// Four events can end the match for the local player, and several may arrive for the same result.
// The first one that settles it plays the stinger and the rest are ignored until the next scene
// load.
TEST_F(ZorAudioRuntimeTest, OneStingerPerSceneWhicheverHandlerComesFirst) {
  Boot();
  auto* manager = engine::GameObject::Create("MatchManager")->AddComponent<MatchManager>().get();
  LocalPlayer me = MakeLocalPlayer();
  auto* rival = engine::GameObject::Create("Rival")->AddComponent<BattleRoyale::MatchParticipant>().get();

  manager->MatchWon.Raise(rival);  // another winner: nothing
  EXPECT_EQ(Count("qam_victory") + Count("qam_defeat"), 0u);
  // Death comes first and decides on defeat, so even the later win for the same player adds no
  // victory sound.
  me.vitals->Died.Raise();
  manager->ParticipantEliminated.Raise(me.participant, 3);
  manager->MatchWon.Raise(me.participant);
  manager->PhaseChanged.Raise(MatchManager::MatchPhase::Finished);
  EXPECT_EQ(Count("qam_defeat"), 1u);
  EXPECT_EQ(Count("qam_victory"), 0u);
  EXPECT_FLOAT_EQ(LastVolume("qam_defeat"), kEffects * 0.92f);

  // After the next load a stinger can play again; Finished alive in place 2 is a defeat, in place 1 a victory.
  Load("Match");
  // The load destroyed the manager and player of the old scene, so both are created anew; the
  // service rebinds during the wait in MakeLocalPlayer.
  manager = engine::GameObject::Create("MatchManager")->AddComponent<MatchManager>().get();
  me = MakeLocalPlayer();
  me.participant->SetPlacement(2);
  manager->PhaseChanged.Raise(MatchManager::MatchPhase::Finished);
  EXPECT_EQ(Count("qam_defeat"), 2u);
  Load("Match");
  manager = engine::GameObject::Create("MatchManager")->AddComponent<MatchManager>().get();
  me = MakeLocalPlayer();
  me.participant->SetPlacement(1);
  // The active phase is no result. It must not use up the one stinger, or the victory that follows
  // would be missing.
  manager->PhaseChanged.Raise(MatchManager::MatchPhase::Active);
  manager->PhaseChanged.Raise(MatchManager::MatchPhase::Finished);
  manager->MatchWon.Raise(me.participant);
  EXPECT_EQ(Count("qam_victory"), 1u);

  // A stinger silenced by the effects switch still counts.
  Load("Match");
  manager = engine::GameObject::Create("MatchManager")->AddComponent<MatchManager>().get();
  me = MakeLocalPlayer();
  // The switch is off only while the death is handled. The result is marked as played although
  // nothing is heard, so the win that follows stays silent too.
  engine::PlayerPrefs::SetInt("zor_sfx", 0);
  me.vitals->Died.Raise();
  engine::PlayerPrefs::SetInt("zor_sfx", 1);
  manager->MatchWon.Raise(me.participant);
  // The total of 3 is the two defeats and one victory from the scenes before; this scene adds
  // none.
  EXPECT_EQ(Count("qam_victory") + Count("qam_defeat"), 3u);
}

TEST_F(ZorAudioRuntimeTest, LocalPlayerEventsPlayTheirSoundsAndDamageScalesItsVolume) {
  Boot();
  LocalPlayer me = MakeLocalPlayer();
  me.inventory->ItemPickedUp.Raise(nullptr);
  me.inventory->MedkitUsed.Raise();
  me.inventory->WeaponSwitched.Raise();
  EXPECT_FLOAT_EQ(LastVolume("qam_pickup"), kEffects * 0.68f);
  EXPECT_FLOAT_EQ(LastVolume("qam_heal"), kEffects * 0.76f);
  // A weapon switch borrows the confirm clip at 0.32, well below the 0.72 of the interface sound.
  EXPECT_FLOAT_EQ(LastVolume("qam_ui_confirm"), kEffects * 0.32f);
  // The expected volumes fit 0.35 + amount / 100, held between 0.42 and 0.82: 20 gives 0.55, 7
  // just reaches the lower limit and 47 the upper, while 0.5 and 100 lie beyond them and are
  // clamped.
  for (const auto& [amount, volume] : std::vector<std::pair<float, float>>{
           {20.0f, 0.55f}, {0.5f, 0.42f}, {7.0f, 0.42f}, {47.0f, 0.82f}, {100.0f, 0.82f}}) {
    me.vitals->Damaged.Raise(amount);
    EXPECT_NEAR(LastVolume("qam_damage"), kEffects * volume, 1e-5f) << amount;
  }
  // Unbound when the player goes: its events play nothing more.
  engine::Destroy(me.go);
  // Gives the service a look-up in which the old player is gone, before the new one appears.
  RunFor(0.6);
  const std::size_t picks = Count("qam_pickup");
  me = MakeLocalPlayer();
  me.inventory->ItemPickedUp.Raise(nullptr);
  // Exactly one more play shows that the replacement player was bound, and bound once.
  EXPECT_EQ(Count("qam_pickup"), picks + 1);
}

TEST_F(ZorAudioRuntimeTest, FootstepsFollowTheSpeedAndAlternate) {
  Boot();
  LocalPlayer me = MakeLocalPlayer();
  // Moves the player by hand at a steady speed and returns the footsteps recorded meanwhile. At 3
  // m/s each frame of 1/60 s shifts it by 0.05 m.
  const auto walk = [&](float speed, float seconds) {
    std::vector<engine::AudioPlayRecord> steps;
    const std::size_t before = AudioMonitor::played().size();
    for (float t = 0.0f; t < seconds; t += 1.0f / 60.0f) {
      me.go->transform()->SetPosition(me.go->transform()->position() + engine::Vector3(speed / 60.0f, 0, 0));
      Step(1.0f / 60.0f);
    }
    // Starts at the count taken before the walk, so steps from earlier walks are left out.
    for (std::size_t i = before; i < AudioMonitor::played().size(); ++i) {
      const auto& r = AudioMonitor::played()[i];
      if (r.clipName.starts_with("qam_footstep")) steps.push_back(r);
    }
    return steps;
  };
  const auto walking = walk(3.0f, 2.0f);
  ASSERT_GE(walking.size(), 4u);
  EXPECT_EQ(walking[0].clipName, "qam_footstep_sand_02");  // the first step after start-up
  for (std::size_t i = 0; i < walking.size(); ++i) {
    EXPECT_EQ(walking[i].clipName, i % 2 ? "qam_footstep_sand_01" : "qam_footstep_sand_02");
    EXPECT_FLOAT_EQ(walking[i].volume, kEffects * 0.37f);
    // A step can sound only on a frame, so the interval rounds up: 0.43 s is 25.8 frames and
    // becomes 26, about 0.433 s. The tolerance is therefore one frame.
    if (i > 0) EXPECT_NEAR(walking[i].time - walking[i - 1].time, 0.43, 1.0 / 60.0 + 1e-6);
  }
  const auto running = walk(6.0f, 1.5f);
  ASSERT_GE(running.size(), 4u);
  // Begins at the second record, because the first has no earlier running step to measure its
  // interval from.
  for (std::size_t i = 1; i < running.size(); ++i) {
    EXPECT_FLOAT_EQ(running[i].volume, kEffects * 0.48f);
    EXPECT_NEAR(running[i].time - running[i - 1].time, 0.28, 1.0 / 60.0 + 1e-6);
  }
  // At 0.65 m/s no step sounds yet, so the threshold lies at or above that speed and below the 3
  // m/s walked earlier.
  EXPECT_TRUE(walk(0.65f, 1.0f).empty());
  EXPECT_TRUE(walk(0.0f, 1.0f).empty());
  EXPECT_EQ(Count("qam_jump") + Count("qam_land"), 0u) << "walking on the ground neither jumps nor lands";
}

// Follows one whole drop: boarding, jumping, falling under the parachute and landing, with the
// loop volumes and one-shots checked at each stage.
TEST_F(ZorAudioRuntimeTest, LoopsFadeWithThePlaneAndTheParachuteAndALandingSoundsOnce) {
  Boot();
  LocalPlayer me = MakeLocalPlayer({0, 0, 0});
  auto* cabin = engine::GameObject::Create("Cabin");
  // The height of 120 gives a fall long enough for the parachute to open before the ground.
  cabin->transform()->SetPosition({0, 120, 0});
  me.passenger->cabinAnchor = cabin->transform();
  me.passenger->Board();
  ASSERT_TRUE(me.passenger->IsAboard());
  RunFor(0.25);
  // The plane loop rises by 0.7 a second, so 0.25 s gives about 0.175. It reaches its full 0.34
  // after about 0.49 s, within the 0.55 s run by the next check.
  EXPECT_NEAR(Service().planeSource->volume(), 0.7f * 0.25f, 0.02f);
  RunFor(0.3);
  EXPECT_FLOAT_EQ(Service().planeSource->volume(), 0.34f);  // lands on its level
  // Being lifted into the cabin leaves the ground too, but it must not sound like a jump.
  EXPECT_EQ(Count("qam_jump"), 0u);

  me.passenger->Jump();
  ASSERT_TRUE(me.parachute->IsActive());
  Step();
  ASSERT_EQ(Count("qam_jump"), 1u);
  EXPECT_FLOAT_EQ(LastVolume("qam_jump"), kEffects * 0.82f);
  RunFor(0.5);
  // The two loops cross over: the plane fades out while the wind rises to its own level.
  EXPECT_FLOAT_EQ(Service().planeSource->volume(), 0.0f);
  EXPECT_FLOAT_EQ(Service().windSource->volume(), 0.28f);

  ASSERT_TRUE(RunUntil([&] { return !me.parachute->IsActive(); }, 40.0));
  Step();
  EXPECT_EQ(Count("qam_parachute_open"), 1u);
  ASSERT_EQ(Count("qam_land"), 1u) << "a parachute landing sounds once";
  EXPECT_FLOAT_EQ(LastVolume("qam_land"), kEffects * 0.92f);
  // Leaves time for the wind to fade out, and for a wrongly repeated landing sound to show up in
  // the count below.
  RunFor(1.0);
  EXPECT_FLOAT_EQ(Service().windSource->volume(), 0.0f);
  EXPECT_FLOAT_EQ(Service().planeSource->volume(), 0.0f);
  EXPECT_EQ(Count("qam_land"), 1u);
  EXPECT_EQ(Service().vehicleSource->volume(), 0.0f);
}

TEST_F(ZorAudioRuntimeTest, TheZoneWarnsEveryThreePointTwoSecondsOnlyOnFoot) {
  Boot();
  // At 900 on both axes the player is about 1273 from the origin, outside the starting zone, yet
  // still on the ground box, which reaches 1000 each way.
  LocalPlayer me = MakeLocalPlayer({900, 0, 900});
  auto* zone = engine::GameObject::Create("Zone")->AddComponent<BattleRoyale::SafeZoneController>().get();
  zone->ConfigurePlan(std::make_shared<BattleRoyale::SafeZonePlan>(), nullptr);
  ASSERT_TRUE(RunUntil([] { return Count("qam_zone_warning") > 0; }, 1.0));  // the zone is found within 0.5 s
  ASSERT_FALSE(zone->IsInside(me.go->transform()->position()));
  // 9.7 s is just past the fourth warning at 9.6 s and well short of a fifth at 12.8 s.
  RunFor(9.7);
  const auto warnings = AudioMonitor::PlayedClip("qam_zone_warning");
  ASSERT_EQ(warnings.size(), 4u);  // 0, 3.2, 6.4 and 9.6 s after the first
  for (std::size_t i = 1; i < warnings.size(); ++i) EXPECT_NEAR(warnings[i].time - warnings[i - 1].time, 3.2, 0.02);
  EXPECT_FLOAT_EQ(warnings.back().volume, kEffects * 0.68f);

  // Aboard the plane: no warning.
  auto* cabin = engine::GameObject::Create("Cabin");
  me.passenger->cabinAnchor = cabin->transform();
  me.passenger->Board();
  // Without the plane, two more warnings would fall into these 7 s, since the next is due about
  // 3.1 s after boarding.
  RunFor(7.0);
  EXPECT_EQ(Count("qam_zone_warning"), 4u);
}

TEST_F(ZorAudioRuntimeTest, ShotsOfTheLocalWeaponPlayFlatAndOtherWeaponsAtTheirMuzzle) {
  Boot();
  LocalPlayer me = MakeLocalPlayer();
  // Being a child of the player's object is what makes this weapon local; the other one has no
  // parent.
  auto* mine = engine::GameObject::Create("Rifle", me.go->transform())->AddComponent<Combat::HitscanWeapon>().get();
  auto* theirs = engine::GameObject::Create("BotRifle")->AddComponent<Combat::HitscanWeapon>().get();
  RunFor(0.6);  // weapons are bound at the next look-up
  mine->ShotFired.Raise({0, 1, 0}, {0, 0, 1});
  EXPECT_FLOAT_EQ(LastVolume("qam_rifle_shot"), kEffects * 0.94f);
  EXPECT_FLOAT_EQ(AudioMonitor::played().back().spatialBlend, 0.0f);
  theirs->ShotFired.Raise({10, 2, 30}, {0, 0, 1});
  const auto& shot = AudioMonitor::played().back();
  EXPECT_EQ(shot.clipName, "qam_rifle_shot");
  // Compared with the bare 0.58, not scaled by kEffects, because this shot is a spatial sound at
  // the muzzle rather than a flat one on the effects source.
  EXPECT_FLOAT_EQ(shot.volume, 0.58f);
  EXPECT_FLOAT_EQ(shot.spatialBlend, 1.0f);
  EXPECT_EQ(shot.position, engine::Vector3(10, 2, 30));
  // Both weapons reload and fire empty, but only the local one is heard, hence one play of each
  // clip.
  mine->ReloadStarted.Raise();
  mine->DryFired.Raise();
  theirs->ReloadStarted.Raise();
  theirs->DryFired.Raise();
  EXPECT_EQ(Count("qam_reload"), 1u);
  EXPECT_EQ(Count("qam_empty"), 1u);
  EXPECT_FLOAT_EQ(LastVolume("qam_reload"), kEffects * 0.82f);

  // Later look-ups do not subscribe a weapon twice.
  RunFor(1.0);
  // More look-ups have run by now. A second subscription would make one shot play twice.
  std::size_t shots = Count("qam_rifle_shot");
  mine->ShotFired.Raise({0, 1, 0}, {0, 0, 1});
  EXPECT_EQ(Count("qam_rifle_shot"), shots + 1);

  // The switch takes effect without ApplySettings, because it is read at each play; this covers
  // the flat and the spatial shot alike.
  engine::PlayerPrefs::SetInt("zor_sfx", 0);
  shots = Count("qam_rifle_shot");
  mine->ShotFired.Raise({0, 1, 0}, {0, 0, 1});
  theirs->ShotFired.Raise({0, 1, 0}, {0, 0, 1});
  EXPECT_EQ(Count("qam_rifle_shot"), shots);
}

}  // namespace
}  // namespace Zor::Audio
