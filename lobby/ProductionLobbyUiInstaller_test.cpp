/*
 * Drives the lobby screen from the outside: a test boots the lobby, taps named controls, runs
 * frames, and then reads the labels, shared state, device preferences, log and requests that
 * result. The lobby tests talk to a local game service by default. To make a request fail or hang,
 * a test points the API origin preference at a scripted server, and does so after the signed-in
 * boot, which still needs the ordinary service. Expected results that arrive over the network are
 * waited for with a time limit, while expected absences are checked after a fixed run of time.
 */
#include "lobby/ProductionLobbyUiInstaller.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "audio/ZorAudioRuntime.h"
#include "backend/LobbyState.h"
#include "backend/MatchRoomState.h"
#include "backend/QamFriendsClient.h"
#include "backend/QamGameSession.h"
#include "backend/SquadLobbyState.h"
#include "backend/testing/ScriptedGameApi.h"
#include "backend/QamGameApiConfig.h"
#include "engine/os/UrlOpener.h"
#include "lobby/LobbyGameplayProgress.h"
#include "localization/ZorLocalizationRuntime.h"
#include "presentation/characters/StarterCosmeticCatalog.h"
#include "presentation/characters/StarterWardrobeRuntime.h"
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

// Adds nothing to the boot fixture. It only groups the tests that need a booted or bootable lobby
// under one name, while the pure helper functions are tested without it.
class LobbyScreenTest : public LobbyBootFixture {};

TEST_F(LobbyScreenTest, ConnectionLineGoesFromGuestToConnectedAndOfflineWithoutReachability) {
  Boot();
  // Either line is right here, because the connection may or may not have finished by the time the
  // boot returns. The wait that follows settles on the connected line.
  EXPECT_TRUE(Has("Profile", "GUEST • OFFLINE MATCH") || Has("Profile", "ACCOUNT CONNECTED")) << Texts("Profile");
  ASSERT_TRUE(WaitFor("Profile", "ACCOUNT CONNECTED")) << Texts("Profile");
  EXPECT_TRUE(Has("Profile", "PLAYER")) << "the default name shown upper-case";

  engine::Reachability::SetInternetReachability(engine::NetworkReachability::NotReachable);
  // The line is redrawn on a one second interval, so 1.1 seconds is just long enough to contain a
  // redraw after the reachability change. A shorter run could still read the old text.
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
  // The mode is checked in the shared state as well as on the panel, so a tap that only repaints
  // the label, or only stores the mode, fails.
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
  // The cycle stands at soldier 06 here, so one step forward must wrap to 01. The stored id is
  // compared this time, which also pins its form: lower-case prefix and two digits.
  ASSERT_TRUE(TapAt("ModePanel/Next"));
  EXPECT_EQ(LobbyState::Instance()->SelectedCharacterId(), "soldier_01");
}

// Needs no engine fixture, because the function under test works from an id text and a step alone.
// The result is the number read from the id plus the step, wrapped within 1 to 6.
TEST(LobbyCycleCharacterTest, NumbersFollowTheParseRules) {
  struct Case {
    const char* id;
    int step;
    int expected;
  };
  // An id without the soldier prefix counts as 2, so "recruit_9" and the empty id step to 3. With
  // the prefix, in either case, an unreadable number counts as 1: "soldier_ab" and "soldier_3x"
  // both give 2. Numbers out of range are clamped before the step, so 99 becomes 6 and wraps to 1,
  // and -3 becomes 1 and steps back to 6. A space before the digits is accepted.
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

// Uses the plain engine fixture, since the overview text is composed by a static function and the
// only object it needs is a squad state that the test creates itself.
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
  // Three of the five are online: Kaya, Ash and Vex. The list takes the first three in the given
  // order regardless of presence, so rook is listed offline and Vex is counted but not listed.
  // Rook's display name is blank, so the username stands in for it, and Ash's markup must come
  // through unchanged.
  const std::vector<Friend> friends = {make("kaya", "Kaya", true), make("rook", " ", false),
                                       make("ash", "<i>Ash</i>", true), make("vex", "Vex", true),
                                       make("zed", "Zed", false)};
  // Has to run before the squad state object is created below, because it covers the case where
  // there is none. The squad then reads as 0 of 4 with 0 of 0 ready.
  EXPECT_EQ(ProductionLobbyUiInstaller::ComposeTeamOverview("me", {}),
            "QAM  •  me\nFRIENDS  0 ONLINE / 0\nSQUAD  0/4   READY 0/0\nROOM  --")
      << "no squad state, no room";
  auto squad = engine::GameObject::Create("SquadLobbyState")->AddComponent<SquadLobbyState>();
  Backend::QamSquadClient::SquadMember ready;
  ready.is_ready = true;
  squad->SetSquad("sq-1", true);
  // The middle member is left at its defaults and counts as not ready, which gives 3/4 for the
  // size and 2/3 for readiness. The ready total is out of the members present, not out of the four
  // places.
  squad->SetMembers({ready, Backend::QamSquadClient::SquadMember{}, ready});
  EXPECT_EQ(ProductionLobbyUiInstaller::ComposeTeamOverview("me", friends),
            "QAM  •  me\nFRIENDS  3 ONLINE / 5\n● Kaya\n○ rook\n● <i>Ash</i>\nSQUAD  3/4   READY 2/3\nROOM  --");
}

TEST_F(LobbyScreenTest, SettingsShowStoredValuesAndTogglesStoreTheirRules) {
  using engine::PlayerPrefs;
  const auto music = Audio::ZorAudioRuntime::MusicKey;
  const auto quality = Core::DeviceGraphicsConfigurator::kQualityKey;
  // Both preferences are written before the boot so that startup meets values outside the normal
  // range. Only 1 means on for music, so 5 reads as OFF, and a quality of 7 is brought down to 2,
  // the highest preset.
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
  // The value is clamped in storage too, not just on the label. The quality cycle further down
  // relies on this, since it starts from 2 and wraps to 0.
  EXPECT_EQ(PlayerPrefs::GetInt(quality, -1), 2) << "the applied preset is stored clamped";

  // Music: 5 -> 1 -> 0 -> 1.
  const int musicAfter[] = {1, 0, 1};
  const char* musicLine[] = {"MUSIC: ON", "MUSIC: OFF", "MUSIC: ON"};
  // The first tap shows that a toggle does not simply flip the number: 5 counts as off, so it
  // turns music on and stores 1. From there the value alternates between 0 and 1.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(TapAt("SettingsModal/MusicToggle"));
    EXPECT_EQ(PlayerPrefs::GetInt(music, -1), musicAfter[i]);
    EXPECT_TRUE(Has("SettingsModal", musicLine[i])) << Texts("SettingsModal");
  }
  ASSERT_TRUE(TapAt("SettingsModal/SfxToggle"));
  // The test stores no value for this key, yet the window showed SFX as ON. An unset effect
  // preference therefore counts as on, and the first toggle stores 0.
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

// Settings, account and the section window share the screen, so opening one has to close whichever
// is open. The taps walk through the transitions in an order where each starts from the window
// left by the one before.
TEST_F(LobbyScreenTest, TheThreeWindowsExcludeEachOther) {
  BootSignedIn();
  ASSERT_TRUE(TapAt("Settings"));
  EXPECT_TRUE(Shown("SettingsModal"));
  // This button sits inside the settings window but opens the section window, so the window that
  // took the tap has to close as part of handling it.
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

  // Missions and Team are drawn in the same section window. Going from one to the other changes
  // its title and contents without a close in between, so controls that belong to one section must
  // be switched per section.
  ASSERT_TRUE(TapAt("Missions"));
  EXPECT_TRUE(Has("LobbySectionModal", "MISSIONS"));
  // The team controls are children of the shared window and would show through in other sections
  // if they were not hidden there.
  EXPECT_FALSE(Shown("LobbySectionModal/TeamControls"));
  ASSERT_TRUE(TapAt("Team"));
  EXPECT_TRUE(Has("LobbySectionModal", "TEAM"));
  EXPECT_TRUE(Shown("LobbySectionModal/TeamControls")) << "shown with a session";
  ASSERT_TRUE(TapAt("LobbySectionModal/Close"));
  EXPECT_FALSE(Shown("LobbySectionModal"));
}

TEST_F(LobbyScreenTest, StartTakesTheTapOnANotchedWideScreen) {
  engine::Screen::SetResolution(2400, 1080);
  // The inset is 132 on both sides, leaving a width of 2400 - 264 = 2136, and the height loses 40
  // to become 1040. It is set before the boot so that the lobby is laid out against this area from
  // the start.
  engine::Screen::SetSafeArea(engine::Rect(132.0f, 0.0f, 2400.0f - 2.0f * 132.0f, 1080.0f - 40.0f));
  BootSignedIn();
  int requests = 0;
  // Counts the requests instead of noting that one came, so a tap handled twice fails the test as
  // well as a tap that is lost.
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
  // The profile label takes up the new name when a frame runs, so one step is needed between the
  // change and the check.
  Step();
  EXPECT_TRUE(Has("Profile", "<b>Kaya</b>")) << Texts("Profile");
  // The argument includes inactive objects, so labels in closed windows are checked too. A label
  // that interpreted rich text would let a player's name restyle the interface.
  for (engine::Text* text : Screen()->productionCanvas->gameObject()->GetComponentsInChildren<engine::Text>(true)) {
    // The language selector placed on the lobby (localization's) shows only language names.
    if (text->gameObject()->name() == "Label") continue;
    EXPECT_FALSE(text->supportRichText()) << text->gameObject()->name();
  }
}

TEST_F(LobbyScreenTest, OneCanvasPerLoadAndItComesBackWhenLostOrIncomplete) {
  Boot();
  // Installing is repeatable: the boot has already installed the screen, and two more calls must
  // both report success without adding a second canvas or a second installer component.
  EXPECT_TRUE(ProductionLobbyUiInstaller::EnsureInstalled());
  EXPECT_TRUE(ProductionLobbyUiInstaller::EnsureInstalled());
  // The lookup includes inactive objects, so a canvas that was merely hidden instead of reused or
  // removed would be counted here.
  EXPECT_EQ(engine::GameObject::FindAll(ProductionLobbyUiInstaller::CanvasName, true).size(), 1u);
  EXPECT_EQ(engine::FindObjectsOfType<ProductionLobbyUiInstaller>().size(), 1u);

  // Destroyed while the lobby runs: back the next frame, showing the current state.
  LobbyState::Instance()->SetMode(MatchMode::Squad);
  // The mode is changed just before the canvas goes, so the rebuilt panel can show SQUAD only by
  // reading the lobby state. Immediate destruction means the following frame already finds the
  // canvas missing.
  engine::DestroyImmediate(Screen()->productionCanvas->gameObject());
  Step();
  EXPECT_EQ(engine::GameObject::FindAll(ProductionLobbyUiInstaller::CanvasName, true).size(), 1u);
  EXPECT_TRUE(Has("ModePanel", "SQUAD"));

  // Lacking the Team button: replaced.
  engine::DestroyImmediate(engine::GameObject::Find(Path("Team")));
  // Called directly, with no frame in between, so the replacement has to be finished when the call
  // returns. The canvas still exists at this point; it is the absent Team button that makes it
  // count as incomplete.
  EXPECT_TRUE(Screen()->EnsureCanvasReady());
  EXPECT_TRUE(Shown("Team"));
  EXPECT_EQ(engine::GameObject::FindAll(ProductionLobbyUiInstaller::CanvasName, true).size(), 1u);
  EXPECT_FALSE(log().Contains("Official Google sign-in icon is missing")) << "the content registers it";
}

// A screen whose build throws after making part of the tree.
class ThrowingLobbyScreen : public ProductionLobbyUiInstaller {
  ZOR_COMPONENT(ThrowingLobbyScreen)
 public:
  // Starts as true because the first build attempt happens while the component is being added,
  // before the test has a pointer through which it could set the flag.
  bool fail = true;

 protected:
  void Build() override {
    if (!fail) return ProductionLobbyUiInstaller::Build();
    // The partial canvas gets the real canvas name, so the test can look for leftovers by name. A
    // failed build that did not clean up would leave this object behind.
    engine::GameObject::Create(std::string(CanvasName))->AddComponent<engine::Canvas>();
    throw std::runtime_error("font atlas is full");
  }
};

TEST_F(LobbyScreenTest, ABuildThatThrowsLeavesNoCanvasAndIsTriedAgain) {
  engine::SceneManager::RegisterScene("Lobby", nullptr);
  // The scene is registered and loaded here without the fixture's boot, and the test adds its own
  // throwing screen. The log is read straight after that, before another frame, to catch the first
  // attempt.
  engine::SceneManager::LoadScene("Lobby");
  Step();
  auto screen = engine::GameObject::Create("Screen")->AddComponent<ThrowingLobbyScreen>();
  EXPECT_TRUE(log().Contains("ZOR responsive lobby UI could not be created: font atlas is full", engine::LogType::Error))
      << log().Dump();
  Step();
  EXPECT_EQ(engine::GameObject::Find(ProductionLobbyUiInstaller::CanvasName), nullptr);
  EXPECT_FALSE(screen->productionCanvas);
  // One failure comes from adding the component and another from the frame that followed, which
  // makes at least two. A failed build must neither disable the screen nor stop later attempts.
  EXPECT_GE(log().CountContaining("could not be created"), 2) << "tried again each frame";
  // Nothing asks for a rebuild explicitly. Once the flag is off, the next frame's own retry goes
  // through the normal build and produces the complete canvas.
  screen->fail = false;
  Step();
  EXPECT_TRUE(screen->productionCanvas);
  EXPECT_TRUE(Shown("Team"));
}

TEST_F(LobbyScreenTest, AnAuthoredCanvasWithoutTeamIsReplacedAndTheFixedArtIsSwitchedOff) {
  // This test brings up its own scene in place of the fixture's boot, so it has to register the
  // content itself before the lobby is built.
  Content::RegisterAll();
  // The scene supplies a canvas with the production name but without a Team button, plus a child
  // called Old. Finding a canvas by name is therefore not enough for the installer to accept it.
  engine::SceneManager::RegisterScene("Lobby", [] {
    auto* authored = engine::GameObject::Create("ProductionLobbyCanvas");
    authored->AddComponent<engine::Canvas>();
    engine::GameObject::Create("Old", authored->transform());
    engine::GameObject::Create("ZOR_FIXED_LOBBY_ART")->AddComponent<engine::SpriteRenderer>();
  });
  // The application's hooks are passed in, so the installation runs the way it does at startup,
  // over the objects the scene has just created.
  engine::SceneManager::Boot("Lobby", App::BeforeFirstSceneHooks(), App::AfterFirstSceneHooks());
  Step();
  DismissSplash();
  EXPECT_EQ(engine::GameObject::FindAll("ProductionLobbyCanvas", true).size(), 1u);
  // The child distinguishes replacement from repair: had the authored canvas been kept and
  // completed, Old would still be under it.
  EXPECT_EQ(engine::GameObject::Find("ProductionLobbyCanvas/Old"), nullptr);
  EXPECT_TRUE(Shown("Team"));
  auto* art = engine::GameObject::Find("ZOR_FIXED_LOBBY_ART");
  ASSERT_NE(art, nullptr) << "the object stays";
  // Only the renderer is switched off. The object itself stays, so anything that looks it up by
  // name still finds it.
  EXPECT_FALSE(art->GetComponent<engine::SpriteRenderer>()->enabled());
}

TEST_F(LobbyScreenTest, AMissingGoogleIconLogsItsLine) {
  // No content is registered in this test, so the icon cannot be found. That is logged as an
  // error, but the installation must still succeed and the sign-in button must still exist.
  engine::SceneManager::RegisterScene("Lobby", nullptr);
  engine::SceneManager::LoadScene("Lobby");
  Step();
  ASSERT_TRUE(ProductionLobbyUiInstaller::EnsureInstalled());
  EXPECT_TRUE(log().Contains("Official Google sign-in icon is missing from Resources/UI.", engine::LogType::Error));
  EXPECT_TRUE(Shown("AccountModal") || engine::GameObject::FindAll("GoogleSignIn", true).size() == 1u);
}


// ---- Account window, privacy and deletion ----

/// The text of the first label under a path below the safe root (visible or not), or "<none>".
std::string LabelAt(std::string_view below) {
  // A missing object and an object without a label both give the same marker text. Comparisons
  // then fail with a readable value instead of reaching through a null pointer.
  auto* go = engine::GameObject::Find(std::string(Testing::kSafeRoot) + "/" + std::string(below));
  if (!go) return "<none>";
  auto* text = go->GetComponentInChildren<engine::Text>(true);
  return text ? text->text() : "<none>";
}

// Gives false for a missing object or one without a button as well as for a disabled button, so
// false alone does not show that the button exists. The account test covers this by seeing both
// buttons report true in the opposite session state.
bool Interactable(std::string_view below) {
  auto* go = engine::GameObject::Find(std::string(Testing::kSafeRoot) + "/" + std::string(below));
  auto button = go ? go->GetComponent<engine::Button>() : nullptr;
  return button && button->IsInteractable();
}

TEST_F(LobbyScreenTest, AccountWindowConnectsSignsOutAndConnectsAgain) {
  BootSignedIn();
  const std::string username = Backend::QamGameSession::Username();
  // The name is searched for in the window's text below, and an empty one would reduce that search
  // to the fixed prefix.
  ASSERT_FALSE(username.empty());
  ASSERT_TRUE(TapAt("Account"));
  // These controls serve only a device that is not connected, so with a session they must be
  // hidden and not merely disabled.
  for (const char* hidden : {"AccountModal/Email", "AccountModal/Password", "AccountModal/Create",
                             "AccountModal/GoogleSignIn"}) {
    EXPECT_FALSE(Shown(hidden)) << hidden;
  }
  EXPECT_EQ(LabelAt("AccountModal/SignIn"), Localization::ZorLocalizationRuntime::T("CONNECTED"));
  EXPECT_FALSE(Interactable("AccountModal/SignIn"));
  EXPECT_TRUE(Interactable("AccountModal/SignOut"));
  EXPECT_TRUE(Has("AccountModal", "QAM  •  " + username)) << Texts("AccountModal");

  // SIGN IN with a session reloads the profile without another guest sign-in.
  const int guests = Served("POST", "/auth/guest", 1);
  const int directoryBefore = Served("POST", "/me/profile");
  // Called directly because the button is disabled while connected, so a tap could not reach this
  // path. The request counts taken just above serve as the baseline for what this one call sends.
  Screen()->SignInAccount();
  EXPECT_TRUE(Has("AccountModal", "Connected to QAM")) << Texts("AccountModal");
  ASSERT_TRUE(WaitFor("AccountModal", "QAM  •  " + username));
  // An unchanged guest count shows that the existing session was reused. A second guest sign-in
  // could otherwise go unnoticed, since the same username would appear either way.
  EXPECT_EQ(Served("POST", "/auth/guest"), guests);
  // The sign-in saves the directory entry too; its request may still be on its way.
  ASSERT_TRUE(RunUntil([&] { return Served("POST", "/me/profile") > directoryBefore; }, 10.0));

  SquadLobbyState::Instance()->Clear();
  ASSERT_TRUE(TapAt("AccountModal/SignOut"));
  EXPECT_FALSE(Backend::QamGameSession::IsAuthenticated());
  EXPECT_TRUE(SquadLobbyState::Instance()->Members().empty());
  EXPECT_FALSE(Backend::MatchRoomState::HasMatch());
  EXPECT_TRUE(Has("AccountModal", "Offline / connect this device")) << Texts("AccountModal");
  // The expected label goes through the localization lookup, so the comparison holds for the text
  // in whichever language is active.
  EXPECT_EQ(LabelAt("AccountModal/SignIn"), Localization::ZorLocalizationRuntime::T("CONNECT QAM"));
  EXPECT_TRUE(Interactable("AccountModal/SignIn"));
  EXPECT_FALSE(Interactable("AccountModal/SignOut"));
  EXPECT_TRUE(Has("Profile", "GUEST • OFFLINE MATCH")) << Texts("Profile");

  // A soldier change signed out saves nothing remotely.
  const int directory = Served("POST", "/me/profile");
  ASSERT_TRUE(TapAt("ModePanel/Next"));
  // A request that should not be sent can only be ruled out by giving it time to arrive. Checking
  // straight after the tap would pass even if one were on its way.
  RunFor(0.5);
  EXPECT_EQ(Served("POST", "/me/profile"), directory);

  // CONNECT QAM re-runs the bootstrap: the same device signs in to the same account again.
  // Clicked from code so that no frame runs before the check: the local service can answer within a tap's frames.
  auto* signIn = engine::GameObject::Find(Path("AccountModal/SignIn"));
  ASSERT_NE(signIn, nullptr);
  ASSERT_NE(signIn->GetComponent<engine::Button>(), nullptr);
  signIn->GetComponent<engine::Button>()->Press();
  EXPECT_TRUE(Has("AccountModal", "Connecting to QAM...")) << Texts("AccountModal");
  ASSERT_TRUE(WaitFor("AccountModal", "QAM  •  " + username)) << Texts("AccountModal");
  EXPECT_TRUE(Backend::QamGameSession::IsAuthenticated());
  EXPECT_EQ(LabelAt("AccountModal/SignIn"), Localization::ZorLocalizationRuntime::T("CONNECTED"));
  // Signed in, a soldier change reaches the directory.
  ASSERT_TRUE(TapAt("ModePanel/Next"));
  EXPECT_TRUE(RunUntil([&] { return Served("POST", "/me/profile") > directory; }, 10.0));
}

TEST_F(LobbyScreenTest, AConnectionDuringAHangingBootstrapReportsThatRunsFailureOnce) {
  BootSignedIn();
  // Clearing the token removes the session without going through the sign-out button, so the next
  // connection has to start with a guest sign-in, which is the route that hangs.
  Backend::QamGameSession::ClearToken();
  Backend::Testing::ScriptedGameApi scripted;
  scripted.Hang("POST", "/auth/guest");
  // Redirects the client by preference, and only after the boot. Set any earlier, the boot itself
  // would have met the hanging sign-in.
  engine::PlayerPrefs::SetString(Backend::QamGameApiConfig::OriginPreferenceKey, scripted.Origin());
  ASSERT_TRUE(TapAt("Account"));
  // This tap starts the run that hangs. The press from code below arrives while it is still
  // pending and has to join it instead of starting another.
  ASSERT_TRUE(TapAt("AccountModal/SignIn"));
  // Clicked from code so that no frame runs before the check: the local service can answer within a tap's frames.
  auto* signIn = engine::GameObject::Find(Path("AccountModal/SignIn"));
  ASSERT_NE(signIn, nullptr);
  ASSERT_NE(signIn->GetComponent<engine::Button>(), nullptr);
  signIn->GetComponent<engine::Button>()->Press();
  EXPECT_TRUE(Has("AccountModal", "Connecting to QAM...")) << Texts("AccountModal");
  ASSERT_TRUE(WaitFor("AccountModal", "QAM connection failed", 30.0)) << Texts("AccountModal");
  // Two connection attempts were made but one line is logged, because both depended on the same
  // run and its failure is reported once.
  EXPECT_EQ(log().CountContaining("QAM account connection failed: "), 1);
  EXPECT_FALSE(Backend::QamGameSession::IsAuthenticated());
}

TEST_F(LobbyScreenTest, AFailedProfileLoadAfterSignInLeavesItsStatus) {
  BootSignedIn();
  Backend::Testing::ScriptedGameApi scripted;
  // Only loading the profile fails; saving the directory entry gets a normal answer. The status
  // shown can therefore come from the failed load alone.
  scripted.Reply("GET", "/profile", 500, R"({"ok":false,"error":"internal_error"})");
  scripted.Reply("POST", "/me/profile", 200, R"({"ok":true})");
  engine::PlayerPrefs::SetString(Backend::QamGameApiConfig::OriginPreferenceKey, scripted.Origin());
  ASSERT_TRUE(TapAt("Account"));
  Screen()->SignInAccount();
  ASSERT_TRUE(WaitFor("AccountModal", "Signed in, but profile could not be loaded")) << Texts("AccountModal");
  EXPECT_TRUE(log().Contains("ZOR profile load failed after sign in: ", engine::LogType::Warning));
  // The session was valid before the load and must survive its failure. The status tells the
  // player that they are signed in even though the profile is missing.
  EXPECT_TRUE(Backend::QamGameSession::IsAuthenticated());
}

TEST_F(LobbyScreenTest, PrivacyPolicyOpensTheServedPageInTheInterfaceLanguage) {
  BootSignedIn();
  using Localization::ZorLanguage;
  using Localization::ZorLocalizationRuntime;
  // Turkish is in the table to show the fallback: the page is asked for in Arabic for an Arabic
  // interface and in English for the others tried here, even where the interface has its own
  // language.
  const struct {
    ZorLanguage language;
    const char* ending;
  } cases[] = {{ZorLanguage::English, "/privacy/?lang=en"},
               {ZorLanguage::Arabic, "/privacy/?lang=ar"},
               {ZorLanguage::Turkish, "/privacy/?lang=en"}};
  for (const auto& c : cases) {
    ZorLocalizationRuntime::SetLanguage(c.language);
    Step();
    // Cleared on each pass so that the count below covers one press. It also reveals handlers that
    // pile up when the section is opened again for the next language, since one press would then
    // open several pages.
    engine::UrlOpener::ClearOpenedUrls();
    Screen()->OpenAccountPrivacy();
    Step();
    ASSERT_TRUE(TapAt("LobbySectionModal/PrivacyPolicy"));
    const auto urls = engine::UrlOpener::openedUrls();
    ASSERT_EQ(urls.size(), 1u) << "one open per press";
    const std::string& url = urls.front();
    // Guards the subtraction in the next check, where the sizes are unsigned and a URL shorter
    // than the ending would wrap round to a huge position.
    ASSERT_GE(url.size(), std::string(c.ending).size());
    EXPECT_EQ(url.substr(url.size() - std::string(c.ending).size()), c.ending) << url;
    // Drops the origin and keeps the path with its query, so the very page the button opened is
    // requested from the local service and its declared language can be compared.
    const std::string target = url.substr(url.find("/privacy/"));
    const auto page = api->SendTo("GET", target, "", {});
    EXPECT_EQ(page.status, 200) << target;
    EXPECT_NE(page.raw.find(std::string("lang=\"") + (c.language == ZorLanguage::Arabic ? "ar" : "en")),
              std::string::npos);
  }
  ZorLocalizationRuntime::SetLanguage(ZorLanguage::English);
}

TEST_F(LobbyScreenTest, DeletionArmsThenDeletesTheAccountForReal) {
  BootSignedIn();
  // The token, user id and device id are copied before the deletion, because it ends the session
  // and replaces the device id. The old values are needed afterwards to prove that they no longer
  // lead anywhere.
  const std::string token = Backend::QamGameSession::AccessToken();
  const std::string userId = Backend::QamGameSession::UserId();
  const std::string deviceId = engine::PlayerPrefs::GetString(Backend::QamGameSession::DeviceIdKey);
  ASSERT_FALSE(deviceId.empty());
  LobbyState::Instance()->SetDisplayName("Keeps Her Name");

  Screen()->OpenAccountPrivacy();
  Step();
  ASSERT_TRUE(TapAt("LobbySectionModal/DeleteAccount"));
  // The first press only arms the button, and the changed label is the sole confirmation asked
  // for. The second press is the one that deletes.
  EXPECT_EQ(LabelAt("LobbySectionModal/DeleteAccount"), "PRESS AGAIN TO DELETE");
  // Another section disarms.
  ASSERT_TRUE(TapAt("LobbySectionModal/Close"));
  Screen()->OpenAccountPrivacy();
  Step();
  // Reopening the section has put the label back, so the next press has to arm again. Without
  // this, a press made earlier could turn a single later tap into a deletion.
  EXPECT_EQ(LabelAt("LobbySectionModal/DeleteAccount"), "DELETE ACCOUNT");
  ASSERT_TRUE(TapAt("LobbySectionModal/DeleteAccount"));
  EXPECT_EQ(LabelAt("LobbySectionModal/DeleteAccount"), "PRESS AGAIN TO DELETE");
  // Two presses have been made by now, but closing the section in between cancelled the first, so
  // the service must not have seen a request yet.
  EXPECT_EQ(Served("DELETE", "/account"), 0) << "armed, not deleted";
  ASSERT_TRUE(TapAt("LobbySectionModal/DeleteAccount"));
  ASSERT_TRUE(RunUntil([&] { return LabelAt("LobbySectionModal/DeleteAccount") == "ACCOUNT DELETED"; }, 10.0))
      << LabelAt("LobbySectionModal/DeleteAccount");

  EXPECT_FALSE(Backend::QamGameSession::IsAuthenticated());
  EXPECT_NE(engine::PlayerPrefs::GetString(Backend::QamGameSession::DeviceIdKey), deviceId);
  // The old token is refused by the service itself, so the deletion is more than the device
  // forgetting its session. The two table searches then look for the user id and the device id
  // across the stored tables.
  EXPECT_EQ(api->Get("/me", token).status, 401);
  EXPECT_EQ(api->TablesMentioning(userId), std::vector<std::string>{});
  EXPECT_EQ(api->TablesMentioning(deviceId), std::vector<std::string>{});
  EXPECT_EQ(LobbyState::Instance()->DisplayName(), "Keeps Her Name") << "device data stays";
  EXPECT_TRUE(Has("Profile", "GUEST • OFFLINE MATCH")) << Texts("Profile");

  // Without a session the button only says so.
  ASSERT_TRUE(TapAt("LobbySectionModal/DeleteAccount"));
  EXPECT_EQ(LabelAt("LobbySectionModal/DeleteAccount"), "NO ACCOUNT");
}

TEST_F(LobbyScreenTest, ARefusedDeletionKeepsTheIdentityAndWarns) {
  BootSignedIn();
  Backend::Testing::ScriptedGameApi scripted;
  scripted.Reply("DELETE", "/account", 500, R"({"ok":false,"error":"internal_error"})");
  engine::PlayerPrefs::SetString(Backend::QamGameApiConfig::OriginPreferenceKey, scripted.Origin());
  const std::string token = Backend::QamGameSession::AccessToken();
  Screen()->OpenAccountPrivacy();
  Step();
  ASSERT_TRUE(TapAt("LobbySectionModal/DeleteAccount"));
  // The first tap armed the button and this one sends the request, so exactly one request is
  // expected at the scripted server even though there were two taps.
  ASSERT_TRUE(TapAt("LobbySectionModal/DeleteAccount"));
  ASSERT_TRUE(RunUntil([&] { return LabelAt("LobbySectionModal/DeleteAccount") == "DELETE FAILED"; }, 10.0));
  // Dropping the token on a refusal would cut the player off from an account that still exists, so
  // the session has to be the same as before the attempt.
  EXPECT_EQ(Backend::QamGameSession::AccessToken(), token);
  EXPECT_TRUE(log().Contains("QAM account deletion failed: {\"ok\":false", engine::LogType::Warning));
  ASSERT_EQ(scripted.Requests("DELETE", "/account").size(), 1u);
  // The account to delete is identified by the session's bearer token, so the header must carry
  // the token that was current when the button was pressed.
  EXPECT_EQ(scripted.Requests("DELETE", "/account").front().Header("authorization"), "Bearer " + token);
}

// ---- Loadout, wardrobe and missions ----

TEST_F(LobbyScreenTest, NextLoadoutCyclesAndTheMissionsShowTheirCounters) {
  BootSignedIn();
  ASSERT_TRUE(TapAt("Loadout"));
  EXPECT_TRUE(Shown("LobbySectionModal/WardrobeControls"));
  // The section window reuses one button for different sections: the object named PrivacyPolicy
  // acts as the loadout button here. The tests address it by its object name, whatever its label
  // says.
  EXPECT_EQ(LabelAt("LobbySectionModal/PrivacyPolicy"), "NEXT LOADOUT");
  const std::string first = Containing("LobbySectionModal", "SELECTED: ");
  EXPECT_EQ(first, "SELECTED: ASSAULT\nPRIMARY  •  ASSAULT RIFLE");
  const char* names[] = {"SCOUT", "HEAVY", "ASSAULT"};
  for (const char* name : names) {
    // Emptied before each tap, so that an opened page would show that the shared button still
    // carried its other action alongside the loadout one.
    engine::UrlOpener::ClearOpenedUrls();
    ASSERT_TRUE(TapAt("LobbySectionModal/PrivacyPolicy"));
    EXPECT_EQ(Containing("LobbySectionModal", "SELECTED: "),
              std::string("SELECTED: ") + name + "\nPRIMARY  •  " + name + " RIFLE");
    EXPECT_TRUE(engine::UrlOpener::openedUrls().empty()) << "the policy handler is gone";
  }
  ASSERT_TRUE(TapAt("Missions"));
  EXPECT_FALSE(Shown("LobbySectionModal/WardrobeControls"));
  // Missions has no use for the shared button, so it is hidden there along with the wardrobe
  // controls.
  EXPECT_FALSE(Shown("LobbySectionModal/PrivacyPolicy"));
  EXPECT_TRUE(Has("LobbySectionModal", "PLAY MATCHES   0 / 3\nELIMINATE ENEMIES   0 / 5\nFINISH TOP 10   0 / 1"))
      << Texts("LobbySectionModal");
}

TEST_F(LobbyScreenTest, WardrobeSlotsAndItemsWrapAndEquipSavesOnTheDeviceAndTheAccount) {
  BootSignedIn();
  ASSERT_TRUE(TapAt("Loadout"));
  // The loadout stays empty until the first load has finished. Browsing before that would work
  // from a starting item that the load could still change.
  ASSERT_TRUE(RunUntil([&] { return Screen()->wardrobeLoadout.has_value(); }, 10.0));
  EXPECT_TRUE(Has("LobbySectionModal/WardrobeControls", "TORSO"));
  // Torso, Legs, Backpack, Parachute, then Head.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(TapAt("LobbySectionModal/WardrobeControls/NextSlot"));
  EXPECT_TRUE(Has("LobbySectionModal/WardrobeControls", "HEAD")) << Texts("LobbySectionModal/WardrobeControls");
  ASSERT_TRUE(TapAt("LobbySectionModal/WardrobeControls/PrevSlot"));
  EXPECT_TRUE(Has("LobbySectionModal/WardrobeControls", "PARACHUTE"));
  ASSERT_TRUE(TapAt("LobbySectionModal/WardrobeControls/NextSlot"));
  EXPECT_EQ(Screen()->wardrobeSlot, Presentation::CosmeticSlot::Head);

  const auto heads = Presentation::StarterCosmeticCatalog::GetItems(Presentation::CosmeticSlot::Head);
  ASSERT_EQ(heads.size(), 3u);
  EXPECT_EQ(Screen()->wardrobeItemIndex, 0);
  ASSERT_TRUE(TapAt("LobbySectionModal/WardrobeControls/PrevItem"));
  // With three items, one step back from index 0 lands on index 2. The swatch and the label are
  // compared with that same item, so the three cannot drift apart.
  EXPECT_EQ(Screen()->wardrobeItemIndex, 2) << "wraps backwards";
  EXPECT_EQ(Screen()->wardrobeSwatch->color(), heads[2].Color);
  EXPECT_TRUE(Has("LobbySectionModal/WardrobeControls", heads[2].Label));
  // The stored loadout still names the first head item while the screen shows the third, so the
  // shown index and the stored choice are separate until EQUIP.
  EXPECT_EQ(Presentation::StarterWardrobeRuntime::LoadLocal().headItemId, heads[0].Id) << "browsing stores nothing";

  ASSERT_TRUE(TapAt("LobbySectionModal/WardrobeControls/Equip"));
  // The device copy is checked at once, before the wait for the account, because the local save
  // does not depend on the server's answer.
  EXPECT_EQ(Presentation::StarterWardrobeRuntime::LoadLocal().headItemId, heads[2].Id);
  ASSERT_TRUE(WaitFor("LobbySectionModal/WardrobeControls", "Saved to account"));
  // Reads the loadout back from the service instead of relying on the status line, which shows
  // that the id was stored under the head slot's field.
  const auto equipped = api->Get("/cosmetics/equipped", Backend::QamGameSession::AccessToken());
  EXPECT_EQ(equipped.body["loadout"]["head_item_id"], heads[2].Id) << equipped.raw;

  // Reopened, the section shows the equipped item of the slot it stayed on.
  ASSERT_TRUE(TapAt("Missions"));
  ASSERT_TRUE(TapAt("Loadout"));
  // Reopening the section can load the loadout again, so time is allowed for that before checking
  // that neither the slot nor the item has moved.
  RunFor(1.0);
  EXPECT_EQ(Screen()->wardrobeSlot, Presentation::CosmeticSlot::Head);
  EXPECT_EQ(Screen()->wardrobeItemIndex, 2);
}

TEST_F(LobbyScreenTest, EquipSignedOutOrWithAFailingAccountSaysWhereItWasSaved) {
  BootSignedIn();
  Backend::Testing::ScriptedGameApi scripted;
  // A null loadout is a successful answer from an account that has stored nothing, so loading
  // completes and the wardrobe starts at the first item. Only the later save is made to fail.
  scripted.Reply("GET", "/cosmetics/equipped", 200, R"({"ok":true,"loadout":null})");
  scripted.Reply("POST", "/cosmetics/equipped", 500, R"({"ok":false,"error":"internal_error"})");
  engine::PlayerPrefs::SetString(Backend::QamGameApiConfig::OriginPreferenceKey, scripted.Origin());
  ASSERT_TRUE(TapAt("Loadout"));
  ASSERT_TRUE(RunUntil([&] { return Screen()->wardrobeLoadout.has_value(); }, 10.0));
  ASSERT_TRUE(TapAt("LobbySectionModal/WardrobeControls/NextItem"));
  ASSERT_TRUE(TapAt("LobbySectionModal/WardrobeControls/Equip"));
  ASSERT_TRUE(WaitFor("LobbySectionModal/WardrobeControls", "Saved locally; account sync pending"));
  EXPECT_TRUE(log().Contains("ZOR wardrobe save failed: ", engine::LogType::Warning));
  const auto torsos = Presentation::StarterCosmeticCatalog::GetItems(Presentation::CosmeticSlot::Torso);
  // The item moved from index 0 to 1 and is kept on the device although the account refused it.
  // The failed save is not rolled back, which is what the pending status tells the player.
  EXPECT_EQ(Presentation::StarterWardrobeRuntime::LoadLocal().torsoItemId, torsos[1].Id);

  Backend::QamGameSession::ClearToken();
  // Counts the requests to all routes, so anything sent after the token is gone would show, not
  // only a save of the loadout.
  const std::size_t sent = scripted.Requests().size();
  ASSERT_TRUE(TapAt("LobbySectionModal/WardrobeControls/NextItem"));
  ASSERT_TRUE(TapAt("LobbySectionModal/WardrobeControls/Equip"));
  RunFor(0.5);
  EXPECT_TRUE(Has("LobbySectionModal/WardrobeControls", "Saved on this device"));
  EXPECT_EQ(Presentation::StarterWardrobeRuntime::LoadLocal().torsoItemId, torsos[2].Id);
  EXPECT_EQ(scripted.Requests().size(), sent) << "nothing sent without a session";
}

TEST_F(LobbyScreenTest, AWardrobeLoadEndingAfterAnEquipIsDropped) {
  BootSignedIn();
  Backend::Testing::ScriptedGameApi scripted;
  // Only the load hangs and saving is answered at once, so the save is sure to finish first and
  // the late ending of the load has something newer that it could overwrite.
  scripted.Hang("GET", "/cosmetics/equipped");
  scripted.Reply("POST", "/cosmetics/equipped", 200, R"({"ok":true})");
  engine::PlayerPrefs::SetString(Backend::QamGameApiConfig::OriginPreferenceKey, scripted.Origin());
  ASSERT_TRUE(TapAt("Loadout"));
  EXPECT_FALSE(Screen()->wardrobeLoadout.has_value()) << "still loading";
  ASSERT_TRUE(TapAt("LobbySectionModal/WardrobeControls/NextItem"));
  ASSERT_TRUE(TapAt("LobbySectionModal/WardrobeControls/Equip"));
  const auto torsos = Presentation::StarterCosmeticCatalog::GetItems(Presentation::CosmeticSlot::Torso);
  // The hanging load times out (a failure) after the save: neither its fallback nor its status is applied.
  RunFor(12.0);
  // The load has not delivered anything, so the value present here comes from the equip. It holds
  // the second torso item, matching the index, and the late failure must not reset either of them.
  ASSERT_TRUE(Screen()->wardrobeLoadout.has_value());
  EXPECT_EQ(Screen()->wardrobeLoadout->torsoItemId, torsos[1].Id);
  EXPECT_EQ(Screen()->wardrobeItemIndex, 1);
  EXPECT_TRUE(Has("LobbySectionModal/WardrobeControls", "Saved to account"))
      << Texts("LobbySectionModal/WardrobeControls");
  // The outdated load is dropped entirely: even its failure is not logged, because its result no
  // longer matters once the equip has been made.
  EXPECT_FALSE(log().Contains("ZOR wardrobe load failed", engine::LogType::Warning));
}

TEST_F(LobbyScreenTest, AccountIdsOutsideTheStarterCatalogShowTheSlotsFirstItemAndAreKeptByAnEquip) {
  BootSignedIn();
  Backend::Testing::ScriptedGameApi scripted;
  // An item only an authored catalog could know, another slot's item, an empty text and a starter item.
  scripted.Reply("GET", "/cosmetics/equipped", 200,
                 R"({"ok":true,"loadout":{"head_item_id":"head_gold_elite","face_item_id":"","torso_item_id":"head_sand",)"
                 R"("legs_item_id":"legs_night","backpack_item_id":"backpack_rescue","parachute_item_id":null}})");
  scripted.Reply("POST", "/cosmetics/equipped", 200, R"({"ok":true})");
  engine::PlayerPrefs::SetString(Backend::QamGameApiConfig::OriginPreferenceKey, scripted.Origin());
  ASSERT_TRUE(TapAt("Loadout"));
  ASSERT_TRUE(RunUntil([&] { return Screen()->wardrobeLoadout.has_value(); }, 10.0));
  using Presentation::CosmeticSlot;
  using Presentation::StarterCosmeticCatalog;
  // From TORSO through every slot: the equipped starter item, else the slot's first, with its label and swatch.
  const std::pair<CosmeticSlot, int> shown[] = {{CosmeticSlot::Torso, 0},    {CosmeticSlot::Legs, 2},
                                                {CosmeticSlot::Backpack, 2}, {CosmeticSlot::Parachute, 0},
                                                {CosmeticSlot::Head, 0},     {CosmeticSlot::Face, 0}};
  // Torso shows item 0 because "head_sand" belongs to another slot. Legs and backpack hold starter
  // items and show index 2. The unknown head id, the empty face id and the null parachute each
  // fall back to index 0.
  for (const auto& [slot, index] : shown) {
    const auto item = StarterCosmeticCatalog::GetItems(slot)[static_cast<std::size_t>(index)];
    EXPECT_EQ(Screen()->wardrobeSlot, slot);
    EXPECT_EQ(Screen()->wardrobeItemIndex, index) << item.Id;
    EXPECT_TRUE(Has("LobbySectionModal/WardrobeControls", item.Label)) << Texts("LobbySectionModal/WardrobeControls");
    EXPECT_EQ(Screen()->wardrobeSwatch->color(), item.Color) << item.Id;
    // No tap follows the last slot, so the loop ends on the face slot, where the equip below takes
    // place. One more tap would wrap back to the head slot.
    if (slot != CosmeticSlot::Face) ASSERT_TRUE(TapAt("LobbySectionModal/WardrobeControls/NextSlot"));
  }

  // EQUIP on the face slot changes that slot only: the other stored texts stay as the account gave them.
  ASSERT_TRUE(TapAt("LobbySectionModal/WardrobeControls/NextItem"));
  ASSERT_TRUE(TapAt("LobbySectionModal/WardrobeControls/Equip"));
  ASSERT_TRUE(WaitFor("LobbySectionModal/WardrobeControls", "Saved to account"));
  const auto local = Presentation::StarterWardrobeRuntime::LoadLocal();
  EXPECT_EQ(local.faceItemId, StarterCosmeticCatalog::GetItems(CosmeticSlot::Face)[1].Id);
  // The screen showed the first head item for this id, but that was for display only. Writing the
  // displayed fallback back would lose an item the account holds and this catalog does not know.
  EXPECT_EQ(local.headItemId, "head_gold_elite");
  EXPECT_EQ(local.torsoItemId, "head_sand");
  EXPECT_EQ(local.legsItemId, "legs_night");
  EXPECT_EQ(local.parachuteItemId, "parachute_default") << "none is stored as the slot's default";
}

}  // namespace
}  // namespace Zor::Lobby
