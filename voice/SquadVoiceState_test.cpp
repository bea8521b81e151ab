/*
 * Drives a SquadVoiceState together with a real CloudflareSfuVoiceRuntime and checks both sides:
 * the flags and status the state reports, and the mute the runtime ends up with. The fixture
 * counts Changed and records the runtime's status lines, so a test can tell an operation that was
 * refused from one that ran without visible effect. A table covers the single operations, and
 * separate tests cover the sole instance and binding.
 */
#include "voice/SquadVoiceState.h"

#include <gtest/gtest.h>

#include "engine/testing/EngineTest.h"
#include "engine/testing/FakePeerConnection.h"
#include "voice/CloudflareSfuVoiceRuntime.h"

namespace Zor::Voice {
namespace {

// The raw pointers are owned by the engine's objects, so they are good only until the application
// restarts; Make must then be called again to replace them.
class SquadVoiceStateTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Make();
  }
  /// A state and a runtime in the current application.
  void Make() {
    changes = 0;
    runtimeLines.clear();
    state = engine::GameObject::Create("SquadVoiceState")->AddComponent<SquadVoiceState>().get();
    // The listeners capture the fixture, and the count and the lines are cleared before they are
    // attached, so nothing from an earlier application carries over.
    state->Changed.Add([this] { ++changes; });
    runtime = engine::GameObject::Create("SquadVoiceRuntime")->AddComponent<CloudflareSfuVoiceRuntime>().get();
    runtime->StatusChanged.Add([this](std::string s) { runtimeLines.push_back(s); });
  }
  SquadVoiceState* state = nullptr;
  CloudflareSfuVoiceRuntime* runtime = nullptr;
  int changes = 0;
  std::vector<std::string> runtimeLines;
};

TEST_F(SquadVoiceStateTest, StartsNotConnectedMutedInPushToTalkAndIsTheOneInstance) {
  EXPECT_EQ(SquadVoiceState::Instance().get(), state);
  EXPECT_TRUE(state->gameObject()->isPersistent());
  EXPECT_FALSE(state->Connected());
  EXPECT_TRUE(state->MicrophoneMuted());
  EXPECT_TRUE(state->PushToTalk());
  EXPECT_EQ(state->RuntimeStatus(), "Voice runtime not connected");
  auto* second = engine::GameObject::Create("SquadVoiceState");
  second->AddComponent<SquadVoiceState>();
  // The second object is checked only after a step of the engine, and through a Ref, which reads
  // empty once the object is gone.
  Step();
  EXPECT_FALSE(engine::Ref<engine::GameObject>(second)) << "a second state destroys its own object";
  EXPECT_EQ(SquadVoiceState::Instance().get(), state);
}

// Rows that expect 0 changes and a null runtime line are the refused operations: neither the
// flags, the listeners nor the runtime may notice them. The row that switches mute off while
// push-to-talk is on shows that SetMuted does not look at the mode.
TEST_F(SquadVoiceStateTest, OperationTable) {
  // Each row starts from a fresh state bound to the runtime, in the given connection, and applies one operation.
  struct Row {
    const char* name;
    bool connectedBefore;
    bool pushToTalkBefore;
    std::function<void(SquadVoiceState&)> op;
    bool connected;
    bool muted;
    std::string status;     // the status after the operation
    int changes;            // Changed raised by the operation itself and the runtime lines it forwards (none here)
    const char* runtimeLine;  // what the runtime said, or null
  };
  const Row rows[] = {
      {"connected", false, true, [](SquadVoiceState& s) { s.MarkRuntimeConnected(); }, true, true, "Voice connected", 1,
       "Microphone muted"},
      {"error trimmed", true, true, [](SquadVoiceState& s) { s.MarkRuntimeError("  Squad is full.  "); }, false, true,
       "Squad is full.", 1, "Microphone muted"},
      {"blank error", true, true, [](SquadVoiceState& s) { s.MarkRuntimeError(" "); }, false, true,
       "Voice connection failed", 1, "Microphone muted"},
      {"status", true, true, [](SquadVoiceState& s) { s.SetRuntimeStatus(" WebRTC: Connecting "); }, true, true,
       "WebRTC: Connecting", 1, nullptr},
      {"blank status keeps it", true, true, [](SquadVoiceState& s) { s.SetRuntimeStatus("\t"); }, true, true,
       "Voice connected", 1, nullptr},
      {"talk while connected", true, true, [](SquadVoiceState& s) { s.BeginTalking(); }, true, false,
       "Voice connected", 1, "Microphone live"},
      {"talk while not connected", false, true, [](SquadVoiceState& s) { s.BeginTalking(); }, false, true,
       "Voice runtime not connected", 0, nullptr},
      {"talk without push-to-talk", true, false, [](SquadVoiceState& s) { s.BeginTalking(); }, true, true,
       "Voice connected", 0, nullptr},
      {"end talk", true, true,
       [](SquadVoiceState& s) {
         // Both calls raise Changed, hence the 2 in this row. The runtime says "Microphone live"
         // and then "Microphone muted", and the row compares the last line only.
         s.BeginTalking();
         s.EndTalking();
       },
       true, true, "Voice connected", 2, "Microphone muted"},
      {"mute switch while connected", true, true, [](SquadVoiceState& s) { s.SetMuted(false); }, true, false,
       "Voice connected", 1, "Microphone live"},
      {"mute switch while not connected", false, true, [](SquadVoiceState& s) { s.SetMuted(false); }, false, true,
       "Voice runtime not connected", 0, nullptr},
      {"push-to-talk mode", true, true, [](SquadVoiceState& s) { s.SetPushToTalk(false); }, true, true,
       "Voice connected", 1, "Microphone muted"},
      {"disconnect", true, true, [](SquadVoiceState& s) { s.Disconnect(); }, false, true, "Voice disconnected", 1,
       "Microphone muted"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The state persists, so without a restart the one made for the next row would be a second
    // instance and would destroy its own object.
    RestartApplication();
    Make();
    state->BindRuntime(runtime);
    if (row.connectedBefore) state->MarkRuntimeConnected();
    if (!row.pushToTalkBefore) state->SetPushToTalk(false);
    // The preparation raises Changed too: binding, connecting and switching the mode give 3 in the
    // "talk without push-to-talk" row. Clearing here leaves only what the operation itself causes.
    changes = 0;
    runtimeLines.clear();
    row.op(*state);
    EXPECT_EQ(state->Connected(), row.connected);
    EXPECT_EQ(state->MicrophoneMuted(), row.muted);
    // This holds in the unconnected rows as well, because BindRuntime has already muted the
    // runtime.
    EXPECT_EQ(runtime->IsMuted(), row.muted) << "the runtime follows";
    EXPECT_EQ(state->RuntimeStatus(), row.status);
    EXPECT_EQ(changes, row.changes);
    if (row.runtimeLine) {
      ASSERT_FALSE(runtimeLines.empty());
      EXPECT_EQ(runtimeLines.back(), row.runtimeLine);
    } else {
      EXPECT_TRUE(runtimeLines.empty());
    }
  }
}

TEST_F(SquadVoiceStateTest, BindingMutesAndOnlyTheBoundRuntimeUnbinds) {
  state->BindRuntime(runtime);
  // Binding must mute the runtime exactly once, which shows as a single line.
  EXPECT_EQ(runtimeLines, std::vector<std::string>{"Microphone muted"});
  state->MarkRuntimeConnected();
  auto* other = engine::GameObject::Create("Other")->AddComponent<CloudflareSfuVoiceRuntime>().get();
  changes = 0;
  // The other runtime is alive but has a different instance id, so the call returns before it
  // touches the connection made above.
  state->UnbindRuntime(other);
  EXPECT_TRUE(state->Connected());
  EXPECT_EQ(changes, 0) << "another runtime changes nothing";
  state->UnbindRuntime(runtime);
  EXPECT_FALSE(state->Connected());
  EXPECT_TRUE(state->MicrophoneMuted());
  EXPECT_EQ(changes, 1);
  runtimeLines.clear();
  // The two calls reach the missing runtime by different routes: BeginTalking is refused because
  // unbinding cleared connected, while MarkRuntimeConnected runs in full and finds no runtime to
  // mute.
  state->BeginTalking();
  state->MarkRuntimeConnected();
  EXPECT_TRUE(runtimeLines.empty()) << "no runtime is bound any more";
  // Binding null is allowed and still leaves the microphone muted.
  state->BindRuntime(nullptr);
  EXPECT_TRUE(state->MicrophoneMuted());
}

}  // namespace
}  // namespace Zor::Voice
