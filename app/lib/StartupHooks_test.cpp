/*
 * Boots scenes through the app's start-up hooks and checks which objects are left behind: match
 * assemblers, overlays, persistent services, the online runtime. The first fixture registers
 * scenes that hold nothing but a tagged camera, so whatever else turns up was installed by code.
 * The second boots the content's match scene and plays it through the drop and a drive. Boot runs
 * both hook lists around the first scene, while Load changes scene without them, so what appears
 * after a Load is the work of the subscribed scene handler or of objects that persisted. Log
 * counts add up over a whole test.
 */
#include "app/lib/StartupHooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "audio/QamEnhancedCombatAudioRuntime.h"
#include "backend/MatchRoomState.h"
#include "backend/QamGameApiConfig.h"
#include "backend/QamGameSession.h"
#include "backend/SupabaseSession.h"
#include "content/Content.h"
#include "content/NetworkContent.h"
#include "engine/core/Engine.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Resources.h"
#include "engine/input/Input.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/testing/EngineTest.h"
#include "hud/DirectionalCueRuntime.h"
#include "hud/KillFeedController.h"
#include "hud/OpticOverlayRuntime.h"
#include "hud/RuntimeSpectatorController.h"
#include "match/MatchManager.h"
#include "match/MatchParticipant.h"
#include "match/MatchSceneAssembler.h"
#include "match/MatchSceneAutoBootstrap.h"
#include "match/SafeZoneController.h"
#include "match/DropPlanePassenger.h"
#include "match/ParachuteController.h"
#include "networking/AuthoritativeWorldClockSync.h"
#include "player/MobileInputBridge.h"
#include "player/SimpleVehicleController.h"
#include "player/StarterVehicleInput.h"
#include "player/ThirdPersonMotor.h"
#include "presentation/environment/QamRuntimeEnvironmentV2Marker.h"

namespace Zor::App {
namespace {

using BattleRoyale::MatchSceneAssembler;

class StartupHooksTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Three spellings of the match name are registered because the handler has to treat each of
    // them as a match, whatever the case. "Other" is the scene that is neither lobby nor match.
    for (const char* name : {"Lobby", "Match", "match", "MATCH", "Other"}) {
      engine::SceneManager::RegisterScene(name, [] {
        auto* camera = engine::GameObject::Create("Main Camera");
        camera->SetTag("MainCamera");
        camera->AddComponent<engine::Camera>();
      });
    }
  }
  void Boot(const char* scene) { engine::SceneManager::Boot(scene, BeforeFirstSceneHooks(), AfterFirstSceneHooks()); }
  // The Step gives the requested scene a frame before the caller's checks look at it.
  void Load(const char* scene) {
    engine::SceneManager::LoadScene(scene);
    Step();
  }
  static int Assemblers() { return static_cast<int>(engine::FindObjectsOfType<MatchSceneAssembler>().size()); }
  static bool HasLobby() { return engine::GameObject::Find("LobbyRuntime") != nullptr; }
  /// How many of the four self-installing overlays the scene has (each at most once).
  static int Overlays() {
    return static_cast<int>(engine::FindObjectsOfType<Hud::KillFeedController>().size() +
                            engine::FindObjectsOfType<Hud::DirectionalCueRuntime>().size() +
                            engine::FindObjectsOfType<Hud::OpticOverlayRuntime>().size() +
                            engine::FindObjectsOfType<Hud::RuntimeSpectatorController>().size());
  }
};

// The after-first-scene hooks run around the lobby here, so each later match depends on the
// handler that was subscribed before the first scene.
TEST_F(StartupHooksTest, LobbyFirstThenEveryMatchLoadGetsOneAssembler) {
  Boot("Lobby");
  EXPECT_TRUE(BattleRoyale::MatchSceneAutoBootstrap::IsSubscribed());
  EXPECT_TRUE(HasLobby());
  EXPECT_EQ(Assemblers(), 0);
  EXPECT_EQ(engine::FindObjectOfType<BattleRoyale::MatchManager>(), nullptr);

  // Match and non-match names alternate, starting from the booted lobby. Each match load therefore
  // begins without an assembler, and one left over from the previous match would show as a count
  // of 1 in "Lobby" or "Other".
  for (const char* name : {"match", "Lobby", "MATCH", "Other", "Match"}) {
    SCOPED_TRACE(name);
    Load(name);
    const bool isMatch = std::string(name) != "Lobby" && std::string(name) != "Other";
    EXPECT_EQ(Assemblers(), isMatch ? 1 : 0);
    EXPECT_EQ(HasLobby(), std::string(name) == "Lobby");
    if (isMatch) {
      // A fresh match each time; in "match" and "MATCH" the world installer acts through the manager.
      EXPECT_NE(engine::FindObjectOfType<BattleRoyale::SafeZoneController>(), nullptr);
      EXPECT_NE(engine::GameObject::Find("Cindrel_SkyBackdrop"), nullptr);
      // The overlays come from hooks that already ran with the lobby, hence 0 here against 4 in
      // the test that starts in "Match".
      EXPECT_EQ(Overlays(), 0) << "a scene that does not carry them gets none after the first scene";
    }
  }
  // InstallForMatchScene logs this line when it has to create the assembler itself, so its absence
  // shows that the handler made all three.
  EXPECT_FALSE(log().Contains("ZOR Match: runtime safety assembler installed."));
}

// The services that compose a match's look (the authored environment's two passes, the model swap's environment step
// over its 32 passes, the set dressing) agree on one marked battlefield root, on the first load and on a later one.
TEST_F(StartupHooksTest, TheContentMatchKeepsOneMarkedEnvironmentRootAfterEveryPass) {
  // Registering a scene name again replaces the earlier entry, so the content's "Match" takes the
  // place of the fixture's camera-only one. This has to happen before Boot.
  Content::RegisterAll();
  Boot("Match");
  // Counts by walking the whole scene, since a lookup by name would return one object and hide a
  // duplicate root.
  const auto roots = [] {
    int named = 0;
    engine::SceneManager::GetActiveScene().ForEachGameObject([&](engine::GameObject* go) {
      if (go->name() == "QAM_PRODUCTION_ENVIRONMENT") ++named;
    });
    return named;
  };
  // The first round checks the match loaded by Boot, the second the one loaded by the handler
  // after a trip through the lobby.
  for (int load = 1; load <= 2; ++load) {
    RunFor(10.0, 1.0f / 30.0f);  // past the last of the model swap's passes, 8 s in
    EXPECT_EQ(roots(), 1) << "load " << load;
    EXPECT_EQ(engine::FindObjectsOfType<Presentation::QamRuntimeEnvironmentV2Marker>().size(), 1u) << "load " << load;
    // The log is not cleared between loads, so one line per load means 1 in the first round and 2
    // in the second. A pass that dressed the scene twice would push the count past the load
    // number.
    EXPECT_EQ(log().CountContaining("QAM_STAGE4_AUTHORED_ENV_READY"), load);
    EXPECT_EQ(log().CountContaining("QAM_STAGE3_SET_DRESSING_READY children=11"), load);
    EXPECT_FALSE(log().Contains("QAM authored environment prefab missing"));
    Load("Lobby");
    Load("Match");
  }
}

// In this case the handler and the after-first-scene hook both act on the same scene, and together
// they must still produce a single assembler.
TEST_F(StartupHooksTest, StartingInTheMatchSceneAssemblesOnce) {
  Boot("Match");
  EXPECT_EQ(Assemblers(), 1);
  EXPECT_EQ(engine::FindObjectsOfType<BattleRoyale::SafeZoneController>().size(), 1u);
  EXPECT_EQ(log().CountContaining("ZOR Match: runtime path ready"), 1);
  EXPECT_EQ(Overlays(), 4) << "the start-up hooks made one of each";
  // The handler got there first; the hook found the assembler.
  EXPECT_FALSE(log().Contains("ZOR Match: runtime safety assembler installed."));
  // This time no hooks run, so the second match is assembled by the handler alone. The ready line
  // appears once per assembled match, which brings its total to 2.
  Load("Lobby");
  Load("Match");
  EXPECT_EQ(Assemblers(), 1);
  EXPECT_EQ(log().CountContaining("ZOR Match: runtime path ready"), 2);
}

TEST_F(StartupHooksTest, LanguageAndSoundServicesStartBeforeTheFirstSceneInTheirOrder) {
  std::vector<std::string> names;
  for (const auto& hook : BeforeFirstSceneHooks()) names.push_back(hook.name);
  // Gives a hook's position in the list. A missing name is reported but does not stop the test; it
  // yields the list's size, one past the last valid index.
  const auto at = [&](const char* name) {
    const auto it = std::find(names.begin(), names.end(), name);
    EXPECT_NE(it, names.end()) << name;
    return it - names.begin();
  };
  EXPECT_EQ(names.front(), "DeviceGraphicsConfigurator.Apply");
  const char* order[] = {"DeviceGraphicsConfigurator.Apply",
                         "MatchSceneAutoBootstrap.RegisterSceneLifecycle",
                         "ZorLocalizationRuntime.Bootstrap",
                         "ZorLocalizationCoverageRuntime.Bootstrap",
                         "ZorLocalizedFontRuntime.Bootstrap",
                         "ZorArabicTextRuntime.Bootstrap",
                         "ZorAudioRuntime.Bootstrap",
                         "ProductionBotAgent.ResetStartupGate"};
  // Compares neighbours and not exact positions, so other hooks may sit between the named ones.
  // The eight names give seven comparisons, and a strict "less than" for each pair fixes the order
  // of the whole chain.
  for (std::size_t i = 1; i < std::size(order); ++i) EXPECT_LT(at(order[i - 1]), at(order[i])) << order[i];

  Boot("Lobby");
  for (const char* object : {"ZorLocalizationRuntime", "ZorLocalizationCoverageRuntime", "ZorLocalizedFontRuntime",
                             "ZorArabicTextRuntime", "ZorAudioRuntime"}) {
    auto* go = engine::GameObject::Find(object);
    // Has to be an ASSERT, because the next line dereferences the pointer.
    ASSERT_NE(go, nullptr) << object;
    EXPECT_TRUE(go->isPersistent()) << object;
  }
  // Unlike the services above, this object belongs to the lobby: it is expected here, and expected
  // gone after the match loads at the end of the test.
  EXPECT_NE(engine::GameObject::Find("ZorLanguageSelectorLayoutRuntime"), nullptr);
  ASSERT_NE(engine::GameObject::Find("ZorAdaptivePerformance"), nullptr);
  EXPECT_TRUE(engine::GameObject::Find("ZorAdaptivePerformance")->isPersistent());
  ASSERT_NE(engine::GameObject::Find("QAM_EnhancedCombatAudio"), nullptr);
  EXPECT_TRUE(engine::GameObject::Find("QAM_EnhancedCombatAudio")->isPersistent());
  Load("Match");
  // The persistent object came along from the lobby, so a count of 2 would mean the match load had
  // created another.
  EXPECT_EQ(engine::FindObjectsOfType<Zor::Audio::QamEnhancedCombatAudioRuntime>().size(), 1u);
  EXPECT_NE(engine::GameObject::Find("ZorAudioRuntime"), nullptr);
  EXPECT_EQ(engine::GameObject::Find("ZorLanguageSelectorLayoutRuntime"), nullptr);
}

TEST_F(StartupHooksTest, CharacterPresentationServicesStartAfterTheFirstSceneWhateverItIsAndPersist) {
  std::vector<std::string> names;
  for (const auto& hook : AfterFirstSceneHooks()) names.push_back(hook.name);
  const char* order[] = {"QamCharacterAnimationRuntimeBootstrap.Bootstrap", "QamRiggedCharacterMotionRuntime.Bootstrap",
                         "QamRiggedCharacterCombatPoseRuntime.Bootstrap"};
  // Starts below the first index so that a hook at position 0 passes the "greater than last"
  // check.
  std::ptrdiff_t last = -1;
  for (const char* name : order) {
    // A name that is not found gives names.size(), which fails the upper bound; one that is found
    // must come after the previous name.
    const auto at = std::find(names.begin(), names.end(), name) - names.begin();
    EXPECT_LT(at, static_cast<std::ptrdiff_t>(names.size())) << name;
    EXPECT_GT(at, last) << name;
    last = at;
  }

  // Starts in a scene that is neither lobby nor match, to show that these hooks do not depend on
  // the scene. The two loads that follow check that the objects survive and are not created again.
  Boot("Other");
  Load("Lobby");
  Load("Match");
  for (const char* object : {"QAM_CharacterAnimationRuntimeBootstrap", "QAM_RiggedCharacterMotionRuntime",
                             "QAM_RiggedCharacterCombatPoseRuntime"}) {
    const auto found = engine::GameObject::FindAll(object, true);
    // Stops here on an empty result, since front() on an empty vector is undefined.
    ASSERT_EQ(found.size(), 1u) << object;
    EXPECT_TRUE(found.front()->isPersistent()) << object;
  }
}

TEST_F(StartupHooksTest, RegisteringTwiceSubscribesOnce) {
  // Compared with a starting count and not with 1, so subscribers that were there already do not
  // matter. Two registrations must raise it by one.
  const auto before = engine::SceneManager::sceneLoaded().count();
  BattleRoyale::MatchSceneAutoBootstrap::RegisterSceneLifecycle();
  BattleRoyale::MatchSceneAutoBootstrap::RegisterSceneLifecycle();
  EXPECT_EQ(engine::SceneManager::sceneLoaded().count(), before + 1);
}

TEST_F(StartupHooksTest, InstallForMatchSceneCreatesTheAssemblerWhenTheHandlerDidNot) {
  // Empty hook lists leave the handler unsubscribed, so the scene comes up without an assembler
  // and the installer's own fallback can be tested.
  engine::SceneManager::Boot("MATCH", {}, {});
  EXPECT_EQ(Assemblers(), 0);
  MatchSceneAssembler::InstallForMatchScene();
  EXPECT_EQ(Assemblers(), 1);
  EXPECT_TRUE(log().Contains("ZOR Match: runtime safety assembler installed."));
  // The second call finds the assembler made by the first, so neither the object count nor the log
  // count may rise above 1.
  MatchSceneAssembler::InstallForMatchScene();
  EXPECT_EQ(Assemblers(), 1);
  EXPECT_EQ(log().CountContaining("runtime safety assembler installed"), 1);
}

TEST_F(StartupHooksTest, AnAuthoredAssemblerGetsNoSecondOne) {
  // Replaces the fixture's "Match" with one that already carries an assembler. Handler and hook
  // must both notice it, and the single ready line shows that only one assembly ran.
  engine::SceneManager::RegisterScene("Match", [] {
    engine::GameObject::Create("Main Camera")->AddComponent<engine::Camera>()->gameObject()->SetTag("MainCamera");
    engine::GameObject::Create("AuthoredAssembler")->AddComponent<MatchSceneAssembler>();
  });
  Boot("Match");
  EXPECT_EQ(Assemblers(), 1);
  EXPECT_NE(engine::GameObject::Find("AuthoredAssembler"), nullptr);
  EXPECT_EQ(log().CountContaining("ZOR Match: runtime path ready"), 1);
}

// The match scene of the content stand-ins, booted as the app boots it.
class MatchSceneVehicleTest : public engine::testing::EngineTest {
 protected:
  // Content is registered before Boot because the scene name "Match" and what the scene loads come
  // from it.
  void SetUp() override {
    EngineTest::SetUp();
    Content::RegisterAll();
    engine::SceneManager::Boot("Match", BeforeFirstSceneHooks(), AfterFirstSceneHooks());
  }
  void TearDown() override {
    engine::Resources::Clear();
    EngineTest::TearDown();
  }
  // Exactly one Step runs while the key is down, so a call counts as one key press. That matters
  // for E, which both enters and leaves the car.
  void Press(engine::KeyCode key) {
    engine::Input::PressKey(key);
    Step();
    engine::Input::ReleaseKey(key);
  }
};

TEST_F(MatchSceneVehicleTest, TheLocalPlayerDrivesAPlacedCarAndGetsOutOntoTheGround) {
  // Four cars come at the 8 s deadline; the player lands after the drop.
  BattleRoyale::MatchParticipant* player = nullptr;
  // The predicate also fills in player, which the rest of the test uses, so a timeout has to end
  // the test here. HasJumped is required because an inactive parachute alone could also mean that
  // the drop has not begun.
  ASSERT_TRUE(RunUntil(
      [&] {
        for (auto* p : engine::FindObjectsOfType<BattleRoyale::MatchParticipant>()) {
          if (p->IsLocalPlayer()) player = p;
        }
        auto* chute = player ? player->GetComponent<BattleRoyale::ParachuteController>() : nullptr;
        auto* passenger = player ? player->GetComponent<BattleRoyale::DropPlanePassenger>() : nullptr;
        return engine::FindObjectsOfType<Vehicles::SimpleVehicleController>().size() == 4 && chute && passenger &&
               passenger->HasJumped() && !chute->IsActive();
      },
      180.0));
  EXPECT_TRUE(log().Contains("QAM_STAGE7_VEHICLE_DISTRIBUTION count=4"));
  engine::GameObject* car = engine::GameObject::Find("VorudodoVehicle_0");
  ASSERT_NE(car, nullptr);
  auto* input = player->GetComponent<Vehicles::StarterVehicleInput>();
  ASSERT_NE(input, nullptr);

  // Walk-in distance: 3 m to the car's left.
  const engine::Vector3 carAt = car->transform()->position();
  // Subtracting the car's right vector gives a point on its left whichever way the car happens to
  // face.
  player->transform()->SetPosition(carAt - car->transform()->right() * 3.0f);
  Step();
  Press(engine::KeyCode::E);
  ASSERT_TRUE(input->IsDriving());
  EXPECT_EQ(input->ActiveVehicle(), car->GetComponent<Vehicles::SimpleVehicleController>());

  // Touch play: the gameplay adapter hands the stick to the vehicle every frame, so the stick drives.
  auto bridge = Input::MobileInputBridge::Instance();
  ASSERT_TRUE(bridge);
  for (int frame = 0; frame < 180; ++frame) {
    bridge->SetMove({0.0f, 1.0f});
    Step();
  }
  bridge->SetMove({0.0f, 0.0f});
  const engine::Vector3 driven = car->transform()->position();
  // Height is zeroed in both points so that only ground distance counts: a car that goes from (0,
  // 1, 0) to (0, 0, 40) has travelled 40 m.
  const float travelled = engine::Vector3::Distance(engine::Vector3(driven.x, 0, driven.z),
                                                    engine::Vector3(carAt.x, 0, carAt.z));
  EXPECT_GE(travelled, 30.0f);
  // Bounds the speed from above, so the distance cannot have been reached by a car that
  // accelerates without limit.
  EXPECT_LE(car->GetComponent<engine::Rigidbody>()->velocity().magnitude(), 31.5f);

  Press(engine::KeyCode::E);
  EXPECT_FALSE(input->IsDriving());
  // Leaving must detach the player from the car, or the player would go on moving with it.
  EXPECT_EQ(player->transform()->parent(), nullptr);
  // Accepts heights from 0.01 to 0.11, so a player placed on the car's roof or below the ground
  // fails.
  EXPECT_NEAR(player->transform()->position().y, 0.06f, 0.05f);  // on the ground beside the car
  EXPECT_LT(engine::Vector3::Distance(player->transform()->position(), car->transform()->position()), 4.0f);
  // Motor and character controller must both be on again after the exit, or the player could not
  // walk or collide.
  EXPECT_TRUE(player->GetComponent<Player::ThirdPersonMotor>()->enabled());
  EXPECT_TRUE(player->GetComponent<engine::CharacterController>()->enabled());
  // A second of simulation tells standing from falling, which the position right after the exit
  // cannot show.
  RunFor(1.0);
  EXPECT_NEAR(player->transform()->position().y, 0.0f, 0.2f);  // stands, does not fall through
}

TEST_F(StartupHooksTest, StartingInASignedInMatchWithARoomInstallsTheOnlineRuntimeOnce) {
  Content::RegisterNetworkContent();
  // A game session (mirrored into the hosted-auth one) whose relay setting is asked of a server that is not there:
  // the fallback comes only once that request has failed, after the hooks.
  engine::PlayerPrefs::SetString(Backend::QamGameApiConfig::OriginPreferenceKey, "http://127.0.0.1:1");
  Backend::QamApiUser user;
  user.id = "user-1";
  // Session and room are set up ahead of Boot, because the assembler and the hooks decide on the
  // online runtime while the first scene starts.
  Backend::QamGameSession::Save("token", user);
  engine::GameObject::Create(std::string(Backend::MatchRoomState::ObjectName))
      ->AddComponent<Backend::MatchRoomState>()
      ->SetMatch("m-1", "solo", "eu", 32, 2);
  Boot("Match");
  // The assembler and the after-first-scene hook both asked; the objects exist once.
  EXPECT_EQ(engine::GameObject::FindAll("CloudflareMatchTransport", true).size(), 1u);
  EXPECT_EQ(engine::GameObject::FindAll("NetworkSessionManager", true).size(), 1u);
  EXPECT_EQ(engine::GameObject::FindAll("MatchNetworkRuntimeConfig", true).size(), 1u);
  EXPECT_EQ(engine::GameObject::FindAll("NetworkMatchStateBridge", true).size(), 1u);
  // The world clock comes from its hook alone (the registered "Match" here carries none).
  EXPECT_EQ(engine::FindObjectsOfType<Networking::AuthoritativeWorldClockSync>().size(), 1u);
  EXPECT_NE(engine::GameObject::Find("AuthoritativeWorldClockSync"), nullptr);
  // With a room present, the match manager must leave authority over the match to the network.
  EXPECT_TRUE(BattleRoyale::MatchManager::Instance()->NetworkAuthoritative());
  engine::Resources::Clear();
}

}  // namespace
}  // namespace Zor::App
