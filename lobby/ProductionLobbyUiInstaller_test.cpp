#include "lobby/ProductionLobbyUiInstaller.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "audio/ZorAudioRuntime.h"
#include "backend/LobbyState.h"
#include "backend/MatchRoomState.h"
#include "backend/QamFriendsClient.h"
#include "backend/SquadLobbyState.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Screen.h"
#include "engine/os/Reachability.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/testing/EngineTest.h"
#include "engine/testing/LogCapture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "lobby/LobbyRuntimeGuard.h"
#include "lobby/testing/LobbyBootFixture.h"
#include "presentation/environment/DeviceGraphicsConfigurator.h"

namespace Zor::Lobby {
namespace {

using Testing::LobbyBootFixture;
using Testing::UITestDriver;

class LobbyScreenTest : public LobbyBootFixture {};

TEST_F(LobbyScreenTest, ConnectionLineGoesFromGuestToConnectedAndOfflineWithoutReachability) {
  Boot();
  EXPECT_TRUE(Has("Profile", "GUEST • OFFLINE MATCH") || Has("Profile", "ACCOUNT CONNECTED")) << Texts("Profile");
  ASSERT_TRUE(WaitFor("Profile", "ACCOUNT CONNECTED")) << Texts("Profile");
  EXPECT_TRUE(Has("Profile", "PLAYER")) << "the default name shown upper-case";

  engine::Reachability::SetInternetReachability(engine::NetworkReachability::NotReachable);
  RunFor(1.1);
  EXPECT_TRUE(Has("Profile", "QAM SERVER OFFLINE")) << Texts("Profile");
  engine::Reachability::SetInternetReachability(engine::NetworkReachability::ReachableViaCarrierDataNetwork);
  RunFor(1.1);
  EXPECT_TRUE(Has("Profile", "ACCOUNT CONNECTED")) << "redrawn once a second";
}

TEST_F(LobbyScreenTest, ModeAndSoldierFollowTaps) {
  BootSignedIn();
  EXPECT_TRUE(Has("ModePanel", "SOLO"));
  EXPECT_TRUE(Has("ModePanel", "SOLDIER 02"));
  ASSERT_TRUE(TapAt("ModePanel/Squad"));
  EXPECT_EQ(LobbyState::Instance()->SelectedMode(), MatchMode::Squad);
  EXPECT_TRUE(Has("ModePanel", "SQUAD")) << Texts("ModePanel");
  ASSERT_TRUE(TapAt("ModePanel/Solo"));
  EXPECT_EQ(LobbyState::Instance()->SelectedMode(), MatchMode::Solo);

  // From soldier 02: back to 01, back again wraps to 06, forward wraps to 01.
  const char* expected[] = {"SOLDIER 01", "SOLDIER 06"};
  for (const char* text : expected) {
    ASSERT_TRUE(TapAt("ModePanel/Prev"));
    EXPECT_TRUE(Has("ModePanel", text)) << Texts("ModePanel");
  }
  ASSERT_TRUE(TapAt("ModePanel/Next"));
  EXPECT_EQ(LobbyState::Instance()->SelectedCharacterId(), "soldier_01");
}

TEST(LobbyCycleCharacterTest, NumbersFollowTheParseRules) {
  struct Case {
    const char* id;
    int step;
    int expected;
  };
  const Case cases[] = {
      {"soldier_06", 1, 1}, {"soldier_01", -1, 6}, {"soldier_02", 1, 3}, {"recruit_9", 1, 3},   {"", 1, 3},
      {"soldier_ab", 1, 2}, {"SOLDIER_04", 1, 5},  {"soldier_99", 1, 1}, {"soldier_-3", -1, 6}, {"soldier_", 1, 2},
      {"soldier_ 5", 1, 6}, {"soldier_3x", 1, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProductionLobbyUiInstaller::NextCharacterNumber(c.id, c.step), c.expected)
        << '"' << c.id << "\" step " << c.step;
  }
}

class TeamOverviewTest : public engine::testing::EngineTest {};

TEST_F(TeamOverviewTest, ListsThreeFriendsCountsAllAndShowsTheSquadAndRoom) {
  using Friend = Backend::QamFriendsClient::FriendEntry;
  auto make = [](const char* user, const char* display, bool online) {
    Friend f;
    f.username = user;
    f.display_name = display;
    f.online = online;
    return f;
  };
  const std::vector<Friend> friends = {make("kaya", "Kaya", true), make("rook", " ", false),
                                       make("ash", "<i>Ash</i>", true), make("vex", "Vex", true),
                                       make("zed", "Zed", false)};
  EXPECT_EQ(ProductionLobbyUiInstaller::ComposeTeamOverview("me", {}),
            "QAM  •  me\nFRIENDS  0 ONLINE / 0\nSQUAD  0/4   READY 0/0\nROOM  --")
      << "no squad state, no room";
  auto squad = engine::GameObject::Create("SquadLobbyState")->AddComponent<SquadLobbyState>();
  Backend::QamSquadClient::SquadMember ready;
  ready.is_ready = true;
  squad->SetSquad("sq-1", true);
  squad->SetMembers({ready, Backend::QamSquadClient::SquadMember{}, ready});
  EXPECT_EQ(ProductionLobbyUiInstaller::ComposeTeamOverview("me", friends),
            "QAM  •  me\nFRIENDS  3 ONLINE / 5\n● Kaya\n○ rook\n● <i>Ash</i>\nSQUAD  3/4   READY 2/3\nROOM  --");
}

TEST_F(LobbyScreenTest, SettingsShowStoredValuesAndTogglesStoreTheirRules) {
  using engine::PlayerPrefs;
  const auto music = Audio::ZorAudioRuntime::MusicKey;
  const auto quality = Core::DeviceGraphicsConfigurator::kQualityKey;
  PlayerPrefs::SetInt(music, 5);
  PlayerPrefs::SetInt(quality, 7);
  BootSignedIn();
  ASSERT_TRUE(TapAt("Settings"));
  ASSERT_TRUE(Shown("SettingsModal"));
  const std::string texts = Texts("SettingsModal");
  EXPECT_NE(texts.find("MUSIC: OFF"), std::string::npos) << "5 is not on: " << texts;
  EXPECT_NE(texts.find("SFX: ON"), std::string::npos) << texts;
  EXPECT_NE(texts.find("GRAPHICS: HIGH"), std::string::npos) << "7 reads HIGH: " << texts;
  EXPECT_NE(texts.find("LANGUAGE: English"), std::string::npos) << texts;
  EXPECT_EQ(PlayerPrefs::GetInt(quality, -1), 2) << "the applied preset is stored clamped";

  // Music: 5 -> 1 -> 0 -> 1.
  const int musicAfter[] = {1, 0, 1};
  const char* musicLine[] = {"MUSIC: ON", "MUSIC: OFF", "MUSIC: ON"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(TapAt("SettingsModal/MusicToggle"));
    EXPECT_EQ(PlayerPrefs::GetInt(music, -1), musicAfter[i]);
    EXPECT_TRUE(Has("SettingsModal", musicLine[i])) << Texts("SettingsModal");
  }
  ASSERT_TRUE(TapAt("SettingsModal/SfxToggle"));
  EXPECT_EQ(PlayerPrefs::GetInt(Audio::ZorAudioRuntime::SfxKey, -1), 0);
  EXPECT_TRUE(Has("SettingsModal", "SFX: OFF"));

  // Quality: stored 2 after the clamp, so one cycle gives LOW (0), then MEDIUM.
  ASSERT_TRUE(TapAt("SettingsModal/Quality"));
  EXPECT_EQ(PlayerPrefs::GetInt(quality, -1), 0);
  EXPECT_TRUE(Has("SettingsModal", "GRAPHICS: LOW")) << Texts("SettingsModal");
  ASSERT_TRUE(TapAt("SettingsModal/Quality"));
  EXPECT_TRUE(Has("SettingsModal", "GRAPHICS: MEDIUM"));

  // Language: the line names the next language, in its own name.
  const std::string before = Containing("SettingsModal", "LANGUAGE: ");
  ASSERT_TRUE(TapAt("SettingsModal/Language"));
  const std::string after = Containing("SettingsModal", ": ");
  EXPECT_NE(Texts("SettingsModal").find(": "), std::string::npos);
  EXPECT_NE(Texts("SettingsModal"), texts) << before << " / " << after;

  ASSERT_TRUE(TapAt("SettingsModal/Close"));
  EXPECT_FALSE(Shown("SettingsModal")) << "SAVE & CLOSE closes";
}

TEST_F(LobbyScreenTest, TheThreeWindowsExcludeEachOther) {
  BootSignedIn();
  ASSERT_TRUE(TapAt("Settings"));
  EXPECT_TRUE(Shown("SettingsModal"));
  ASSERT_TRUE(TapAt("SettingsModal/AccountPrivacy"));
  EXPECT_FALSE(Shown("SettingsModal"));
  ASSERT_TRUE(Shown("LobbySectionModal"));
  EXPECT_TRUE(Has("LobbySectionModal", "ACCOUNT & PRIVACY"));

  ASSERT_TRUE(TapAt("Account"));
  EXPECT_FALSE(Shown("LobbySectionModal"));
  EXPECT_TRUE(Shown("AccountModal"));
  ASSERT_TRUE(TapAt("Settings"));
  EXPECT_FALSE(Shown("AccountModal"));
  EXPECT_TRUE(Shown("SettingsModal"));
  ASSERT_TRUE(TapAt("Settings"));
  EXPECT_FALSE(Shown("SettingsModal")) << "the top bar's button toggles";

  ASSERT_TRUE(TapAt("Missions"));
  EXPECT_TRUE(Has("LobbySectionModal", "MISSIONS"));
  EXPECT_FALSE(Shown("LobbySectionModal/TeamControls"));
  ASSERT_TRUE(TapAt("Team"));
  EXPECT_TRUE(Has("LobbySectionModal", "TEAM"));
  EXPECT_TRUE(Shown("LobbySectionModal/TeamControls")) << "shown with a session";
  ASSERT_TRUE(TapAt("LobbySectionModal/Close"));
  EXPECT_FALSE(Shown("LobbySectionModal"));
}

TEST_F(LobbyScreenTest, StartTakesTheTapOnANotchedWideScreen) {
  engine::Screen::SetResolution(2400, 1080);
  engine::Screen::SetSafeArea(engine::Rect(132.0f, 0.0f, 2400.0f - 2.0f * 132.0f, 1080.0f - 40.0f));
  BootSignedIn();
  int requests = 0;
  LobbyState::Instance()->StartRequested.Add([&] { ++requests; });
  ASSERT_TRUE(TapAt("Start"));
  EXPECT_EQ(requests, 1);
  const auto center = UITestDriver::ScreenCenter(Path("Start"));
  ASSERT_TRUE(center);
  EXPECT_GT(center->x, 132.0f) << "inside the safe area";
}

TEST_F(LobbyScreenTest, LabelsShowMarkupInNamesAsText) {
  BootSignedIn();
  LobbyState::Instance()->SetDisplayName("<b>Kaya</b>");
  Step();
  EXPECT_TRUE(Has("Profile", "<b>Kaya</b>")) << Texts("Profile");
  for (engine::Text* text : Screen()->productionCanvas->gameObject()->GetComponentsInChildren<engine::Text>(true)) {
    // The language selector placed on the lobby (localization's) shows only language names.
    if (text->gameObject()->name() == "Label") continue;
    EXPECT_FALSE(text->supportRichText()) << text->gameObject()->name();
  }
}

TEST_F(LobbyScreenTest, OneCanvasPerLoadAndItComesBackWhenLostOrIncomplete) {
  engine::testing::LogCapture logs;
  Boot();
  EXPECT_TRUE(ProductionLobbyUiInstaller::EnsureInstalled());
  EXPECT_TRUE(ProductionLobbyUiInstaller::EnsureInstalled());
  EXPECT_EQ(engine::GameObject::FindAll(ProductionLobbyUiInstaller::CanvasName, true).size(), 1u);
  EXPECT_EQ(engine::FindObjectsOfType<ProductionLobbyUiInstaller>().size(), 1u);

  // Destroyed while the lobby runs: back the next frame, showing the current state.
  LobbyState::Instance()->SetMode(MatchMode::Squad);
  engine::DestroyImmediate(Screen()->productionCanvas->gameObject());
  Step();
  EXPECT_EQ(engine::GameObject::FindAll(ProductionLobbyUiInstaller::CanvasName, true).size(), 1u);
  EXPECT_TRUE(Has("ModePanel", "SQUAD"));

  // Lacking the Team button: replaced.
  engine::DestroyImmediate(engine::GameObject::Find(Path("Team")));
  EXPECT_TRUE(Screen()->EnsureCanvasReady());
  EXPECT_TRUE(Shown("Team"));
  EXPECT_EQ(engine::GameObject::FindAll(ProductionLobbyUiInstaller::CanvasName, true).size(), 1u);
  EXPECT_FALSE(logs.Contains("Official Google sign-in icon is missing")) << "the content registers it";
}

// A screen whose build throws after making part of the tree.
class ThrowingLobbyScreen : public ProductionLobbyUiInstaller {
  ZOR_COMPONENT(ThrowingLobbyScreen)
 public:
  bool fail = true;

 protected:
  void Build() override {
    if (!fail) return ProductionLobbyUiInstaller::Build();
    engine::GameObject::Create(std::string(CanvasName))->AddComponent<engine::Canvas>();
    throw std::runtime_error("font atlas is full");
  }
};

TEST_F(LobbyScreenTest, ABuildThatThrowsLeavesNoCanvasAndIsTriedAgain) {
  engine::SceneManager::RegisterScene("Lobby", nullptr);
  engine::SceneManager::LoadScene("Lobby");
  Step();
  engine::testing::LogCapture logs;
  auto screen = engine::GameObject::Create("Screen")->AddComponent<ThrowingLobbyScreen>();
  EXPECT_TRUE(logs.Contains("ZOR responsive lobby UI could not be created: font atlas is full", engine::LogType::Error))
      << logs.Dump();
  Step();
  EXPECT_EQ(engine::GameObject::Find(ProductionLobbyUiInstaller::CanvasName), nullptr);
  EXPECT_FALSE(screen->productionCanvas);
  EXPECT_GE(logs.CountContaining("could not be created"), 2) << "tried again each frame";
  screen->fail = false;
  Step();
  EXPECT_TRUE(screen->productionCanvas);
  EXPECT_TRUE(Shown("Team"));
}

TEST_F(LobbyScreenTest, AnAuthoredCanvasWithoutTeamIsReplacedAndTheFixedArtIsSwitchedOff) {
  Content::RegisterAll();
  engine::SceneManager::RegisterScene("Lobby", [] {
    auto* authored = engine::GameObject::Create("ProductionLobbyCanvas");
    authored->AddComponent<engine::Canvas>();
    engine::GameObject::Create("Old", authored->transform());
    engine::GameObject::Create("ZOR_FIXED_LOBBY_ART")->AddComponent<engine::SpriteRenderer>();
  });
  engine::SceneManager::Boot("Lobby", App::BeforeFirstSceneHooks(), App::AfterFirstSceneHooks());
  Step();
  EXPECT_EQ(engine::GameObject::FindAll("ProductionLobbyCanvas", true).size(), 1u);
  EXPECT_EQ(engine::GameObject::Find("ProductionLobbyCanvas/Old"), nullptr);
  EXPECT_TRUE(Shown("Team"));
  auto* art = engine::GameObject::Find("ZOR_FIXED_LOBBY_ART");
  ASSERT_NE(art, nullptr) << "the object stays";
  EXPECT_FALSE(art->GetComponent<engine::SpriteRenderer>()->enabled());
}

TEST_F(LobbyScreenTest, AMissingGoogleIconLogsItsLine) {
  engine::testing::LogCapture logs;
  engine::SceneManager::RegisterScene("Lobby", nullptr);
  engine::SceneManager::LoadScene("Lobby");
  Step();
  ASSERT_TRUE(ProductionLobbyUiInstaller::EnsureInstalled());
  EXPECT_TRUE(logs.Contains("Official Google sign-in icon is missing from Resources/UI.", engine::LogType::Error));
  EXPECT_TRUE(Shown("AccountModal") || engine::GameObject::FindAll("GoogleSignIn", true).size() == 1u);
}

}  // namespace
}  // namespace Zor::Lobby
