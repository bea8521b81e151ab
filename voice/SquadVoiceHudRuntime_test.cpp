/*
 * Tests the voice HUD on its own, with states and runtimes made by hand instead of a coordinator.
 * Most tests create the HUD, change the state or send simulated input, and read the status line,
 * the button label and the button's interactivity back from the scene. A frame has to be stepped
 * when the HUD must find a new state or read a key; changes to a state it is already bound to show
 * at once.
 */
#include "voice/SquadVoiceHudRuntime.h"

#include <gtest/gtest.h>

#include "audio/ZorAudioRuntime.h"
#include "content/AudioContent.h"
#include "engine/audio/AudioMonitor.h"
#include "engine/input/Input.h"
#include "engine/core/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UITestDriver.h"
#include "engine/testing/EngineTest.h"
#include "hud/MobileSafeArea.h"
#include "localization/ZorLocalizationRuntime.h"
#include "voice/CloudflareSfuVoiceRuntime.h"
#include "voice/SquadVoiceState.h"

namespace Zor::Voice {
namespace {

using Driver = engine::testing::UITestDriver;

class VoiceHudTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::Screen::SetResolution(1920, 1080);
  }
  // Adding the component builds the panel at once, so tests look its objects up without stepping a
  // frame.
  SquadVoiceHudRuntime* Hud() {
    return engine::GameObject::Create("SquadVoiceHudRuntime")->AddComponent<SquadVoiceHudRuntime>().get();
  }
  /// A state bound to a runtime, connected.
  SquadVoiceState* ConnectedState() {
    // Connects the state by hand, with no join and no service behind it.
    auto* runtime = engine::GameObject::Create("SquadVoiceRuntime")->AddComponent<CloudflareSfuVoiceRuntime>().get();
    auto* state = engine::GameObject::Create("SquadVoiceState")->AddComponent<SquadVoiceState>().get();
    state->BindRuntime(runtime);
    state->MarkRuntimeConnected();
    return state;
  }
  /// What the status line holds (the panel's small box may show only its first line).
  static std::string Status() {
    auto* status = engine::GameObject::Find("VoiceStatus");
    return status ? status->GetComponent<engine::Text>()->text() : "<none>";
  }
  // Reads what is visible on the button, while Status reads the text the component holds.
  static std::string Label() { return Driver::VisibleText("PushToTalk").value_or("<none>"); }
  static bool Interactive() {
    return engine::GameObject::Find("PushToTalk")->GetComponent<engine::Button>()->interactable();
  }
};

TEST_F(VoiceHudTest, BuildsThePanelInTheTopRightCorner) {
  Hud();
  auto* canvasObject = engine::GameObject::Find("SquadVoiceCanvas");
  ASSERT_NE(canvasObject, nullptr);
  auto* canvas = canvasObject->GetComponent<engine::Canvas>();
  EXPECT_EQ(canvas->sortingOrder(), 95);
  EXPECT_TRUE(canvas->overrideSorting());
  EXPECT_NE(canvasObject->GetComponent<Hud::MobileSafeArea>(), nullptr);
  auto* panel = engine::GameObject::Find("SquadVoicePanel")->GetComponent<engine::RectTransform>();
  // Anchor and pivot are both the top-right corner, so the position is the gap from that corner.
  // With a size of 310 x 112, the panel spans 36 to 346 units from the right edge and 220 to 332
  // units from the top.
  EXPECT_EQ(panel->anchorMin(), engine::Vector2(1.0f, 1.0f));
  EXPECT_EQ(panel->pivot(), engine::Vector2(1.0f, 1.0f));
  EXPECT_EQ(panel->anchoredPosition(), engine::Vector2(-36.0f, -220.0f));
  EXPECT_EQ(panel->sizeDelta(), engine::Vector2(310.0f, 112.0f));
  auto* label = engine::GameObject::Find("Label")->GetComponent<engine::Text>();
  EXPECT_EQ(label->fontSize(), 24);
  EXPECT_EQ(label->fontStyle(), engine::FontStyle::Bold);
  EXPECT_EQ(engine::GameObject::Find("VoiceStatus")->GetComponent<engine::Text>()->fontSize(), 22);
  EXPECT_FALSE(canvasObject->isPersistent());
}

TEST_F(VoiceHudTest, ReadsOfflineUntilAStateExistsThenFollowsIt) {
  Hud();
  EXPECT_EQ(Status(), "VOICE OFFLINE");
  EXPECT_EQ(Label(), "VOICE");
  EXPECT_FALSE(Interactive());
  auto* state = engine::GameObject::Create("SquadVoiceState")->AddComponent<SquadVoiceState>().get();
  EXPECT_EQ(Status(), "VOICE OFFLINE") << "picked up at the next frame";
  // The HUD looks for a new state in Update, so it takes this frame to bind.
  Step();
  EXPECT_EQ(Status(), "Voice runtime not connected");
  EXPECT_EQ(Label(), "HOLD TO TALK");
  EXPECT_FALSE(Interactive());
  // Now that the HUD is bound, the text follows through Changed without another frame.
  state->SetRuntimeStatus("WebRTC: Connecting");
  EXPECT_EQ(Status(), "WebRTC: Connecting");
  auto* runtime = engine::GameObject::Create("SquadVoiceRuntime")->AddComponent<CloudflareSfuVoiceRuntime>().get();
  state->BindRuntime(runtime);
  state->MarkRuntimeConnected();
  EXPECT_EQ(Status(), "SQUAD VOICE • READY");
  EXPECT_EQ(Label(), "HOLD TO TALK");
  EXPECT_TRUE(Interactive());
  state->BeginTalking();
  EXPECT_EQ(Status(), "SQUAD VOICE • TALKING");
  EXPECT_EQ(Label(), "TALKING...");
  state->Disconnect();
  EXPECT_EQ(Status(), "Voice disconnected");
  EXPECT_FALSE(Interactive());

  Localization::ZorLocalizationRuntime::Bootstrap();
  Localization::ZorLocalizationRuntime::SetLanguage(Localization::ZorLanguage::Turkish);
  // Raises a change after the language switch, so Refresh writes the status again, now in Turkish.
  state->MarkRuntimeConnected();
  EXPECT_EQ(Status(), "TAKIM SESİ • HAZIR") << "every text goes through the translation";
}

TEST_F(VoiceHudTest, HoldingTheButtonTalksAndDraggingOffMutesAtOnce) {
  Hud();
  auto* state = ConnectedState();
  // Lets the HUD bind to the state, which was created after it.
  Step();
  ASSERT_TRUE(Driver::Press("PushToTalk"));
  EXPECT_FALSE(state->MicrophoneMuted());
  EXPECT_EQ(Status(), "SQUAD VOICE • TALKING");
  Driver::MoveTo({100.0f, 100.0f});  // off the button, finger still down
  // Checked before the release, so it is leaving the button that mutes, not lifting the finger.
  EXPECT_TRUE(state->MicrophoneMuted()) << "muted the moment the pointer leaves";
  Driver::Release();
  EXPECT_TRUE(state->MicrophoneMuted());
  EXPECT_EQ(Status(), "SQUAD VOICE • READY");

  // A second press shows that dragging off leaves the button usable.
  ASSERT_TRUE(Driver::Press("PushToTalk"));
  EXPECT_FALSE(state->MicrophoneMuted());
  Driver::Release();
  EXPECT_TRUE(state->MicrophoneMuted()) << "released on the button";
}

TEST_F(VoiceHudTest, TheVKeyTalksLikeTheButtonAndSwitchingTheHudOffEndsTalking) {
  auto* hud = Hud();
  auto* state = ConnectedState();
  Step();
  engine::Input::PressKey(engine::KeyCode::V);
  // Keys are read in Update, so the press takes effect in this frame.
  Step();
  EXPECT_EQ(Status(), "SQUAD VOICE • TALKING");
  EXPECT_EQ(Label(), "TALKING...");
  // V went down in an earlier frame, so this one reports no new press and no release, and talking
  // simply goes on.
  Step();
  EXPECT_FALSE(state->MicrophoneMuted()) << "held";
  engine::Input::ReleaseKey(engine::KeyCode::V);
  Step();
  EXPECT_EQ(Status(), "SQUAD VOICE • READY");
  EXPECT_EQ(Label(), "HOLD TO TALK");

  engine::Input::PressKey(engine::KeyCode::V);
  Step();
  EXPECT_FALSE(state->MicrophoneMuted());
  // No frame is stepped before the check: OnDisable itself ends the talking, although V is still
  // down.
  hud->SetEnabled(false);
  EXPECT_TRUE(state->MicrophoneMuted()) << "a held key never leaves the microphone live";
  engine::Input::ReleaseKey(engine::KeyCode::V);
  Step();
}

TEST_F(VoiceHudTest, PressingWhileNotConnectedOnlyPlaysTheTap) {
  // The audio content and runtime are set up first so that the tap sound can be played and
  // recorded.
  Content::RegisterAudioContent();
  Audio::ZorAudioRuntime::Bootstrap();
  Hud();
  auto* state = engine::GameObject::Create("SquadVoiceState")->AddComponent<SquadVoiceState>().get();
  Step();
  int changes = 0;
  // Counts notifications, so a refused press must leave the state silent as well as unchanged.
  state->Changed.Add([&changes] { ++changes; });
  // A disabled button still gets the press (the talk handler sits on it, not on the button's click).
  const auto before = engine::AudioMonitor::played().size();
  ASSERT_TRUE(Driver::Press("PushToTalk"));
  Driver::Release();
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(state->MicrophoneMuted());
  // Compared with the count from before the press, so exactly one sound belongs to the press and
  // release together.
  ASSERT_EQ(engine::AudioMonitor::played().size(), before + 1);
  EXPECT_EQ(engine::AudioMonitor::played().back().clipName, "qam_ui_click") << "the action tap played";
}

TEST_F(VoiceHudTest, ReusesAnExistingCanvasAndEventSystem) {
  auto* existing = engine::GameObject::Create("SquadVoiceCanvas");
  auto canvas = existing->AddComponent<engine::Canvas>();
  // Differs from the HUD's own order of 95, so overwriting it would show.
  canvas->SetSortingOrder(7);
  // The unusual name shows that an existing event system is recognised by its component and not by
  // its name.
  auto* events = engine::GameObject::Create("Authored EventSystem");
  events->AddComponent<engine::EventSystem>();
  Hud();
  EXPECT_EQ(engine::GameObject::FindAll("SquadVoiceCanvas", true).size(), 1u);
  EXPECT_EQ(canvas->sortingOrder(), 7) << "kept as it is";
  EXPECT_EQ(engine::GameObject::Find("SquadVoicePanel")->transform()->parent(), existing->transform());
  EXPECT_EQ(engine::FindObjectsOfType<engine::EventSystem>().size(), 1u) << "no second event system";
}

}  // namespace
}  // namespace Zor::Voice
