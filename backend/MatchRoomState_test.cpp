/*
 * Checks the room record's life cycle: empty answers without an instance, change events, survival
 * of scene loads, removal of duplicates and reuse after destruction. Each test makes its component
 * by hand and reads it back mostly through the static accessors, which is how other code sees it.
 * A step follows scene loads and destruction so that the engine can carry them out.
 */
#include "backend/MatchRoomState.h"

#include <gtest/gtest.h>

#include "engine/testing/EngineTest.h"

namespace Zor::Backend {
namespace {

class MatchRoomStateTest : public engine::testing::EngineTest {
 protected:
  static MatchRoomState* Create(const char* name = "MatchRoomState") {
    return engine::GameObject::Create(name)->AddComponent<MatchRoomState>();
  }
};

TEST_F(MatchRoomStateTest, AccessorsWithoutInstanceAreEmpty) {
  EXPECT_FALSE(MatchRoomState::Instance());
  EXPECT_EQ(MatchRoomState::MatchId(), "");
  EXPECT_EQ(MatchRoomState::Mode(), "");
  EXPECT_EQ(MatchRoomState::Region(), "");
  EXPECT_EQ(MatchRoomState::MaxPlayers(), 0);
  EXPECT_EQ(MatchRoomState::MemberCount(), 0);
  EXPECT_FALSE(MatchRoomState::HasMatch());
}

TEST_F(MatchRoomStateTest, SetAndClearRaiseChangedEveryTime) {
  auto* state = Create();
  int changed = 0;
  state->Changed.Add([&] { ++changed; });
  EXPECT_EQ(MatchRoomState::Instance().get(), state);

  state->SetMatch("m-1", "squad", "me", 32, 3);
  EXPECT_TRUE(MatchRoomState::HasMatch());
  EXPECT_EQ(MatchRoomState::MatchId(), "m-1");
  EXPECT_EQ(MatchRoomState::Mode(), "squad");
  EXPECT_EQ(MatchRoomState::Region(), "me");
  EXPECT_EQ(MatchRoomState::MaxPlayers(), 32);
  EXPECT_EQ(MatchRoomState::MemberCount(), 3);
  state->SetMatch("m-1", "squad", "me", 32, 3);
  EXPECT_EQ(changed, 2) << "raised also when nothing changed";

  // Two spaces are not an empty string but still count as blank, so HasMatch is false; the counts
  // -5 and -1 become 0.
  state->SetMatch("  ", "", "", -5, -1);
  EXPECT_FALSE(MatchRoomState::HasMatch()) << "a blank match id is no match";
  EXPECT_EQ(MatchRoomState::MaxPlayers(), 0);
  EXPECT_EQ(MatchRoomState::MemberCount(), 0);

  state->SetMatch("m-2", "solo", "eu", 2, 1);
  state->Clear();
  EXPECT_FALSE(MatchRoomState::HasMatch());
  EXPECT_EQ(MatchRoomState::MatchId(), "");
  EXPECT_EQ(MatchRoomState::Mode(), "");
  EXPECT_EQ(MatchRoomState::MaxPlayers(), 0);
  // Clearing an already empty record still raises the event. That makes six: four SetMatch calls
  // and two Clear calls.
  state->Clear();
  EXPECT_EQ(changed, 6);
}

TEST_F(MatchRoomStateTest, SurvivesSceneLoadsAsPersistentSingleton) {
  engine::SceneManager::RegisterScene("Lobby", nullptr);
  engine::SceneManager::RegisterScene("Match", nullptr);
  auto* state = Create();
  state->SetMatch("m-7", "solo", "me", 16, 4);
  // A control object: its loss shows that the load really emptied the scene, so the record's
  // survival means something.
  auto* sceneObject = engine::GameObject::Create("ordinary");
  engine::Ref<engine::GameObject> sceneRef(sceneObject);

  engine::SceneManager::LoadScene("Match");
  Step();
  EXPECT_FALSE(sceneRef) << "ordinary objects go with the scene";
  ASSERT_TRUE(MatchRoomState::Instance());
  EXPECT_EQ(MatchRoomState::Instance().get(), state);
  EXPECT_EQ(MatchRoomState::MatchId(), "m-7");
  EXPECT_TRUE(state->gameObject()->isPersistent());

  engine::SceneManager::LoadScene("Lobby");
  Step();
  EXPECT_EQ(MatchRoomState::MatchId(), "m-7");
}

TEST_F(MatchRoomStateTest, SecondComponentDestroysItsOwnObject) {
  auto* first = Create();
  first->SetMatch("m-1", "solo", "me", 2, 1);
  auto* intruderObject = engine::GameObject::Create("PlacedInScene");
  engine::Ref<engine::GameObject> intruder(intruderObject);
  intruderObject->AddComponent<MatchRoomState>();
  // Already empty before any step: the duplicate's object is gone when AddComponent returns, so
  // the pointer from that call must not be used.
  EXPECT_FALSE(intruder) << "the duplicate's whole object is destroyed";
  Step();
  EXPECT_EQ(MatchRoomState::Instance().get(), first);
  EXPECT_EQ(MatchRoomState::MatchId(), "m-1");
  EXPECT_EQ(engine::FindObjectsOfType<MatchRoomState>().size(), 1u);
}

TEST_F(MatchRoomStateTest, DestroyedInstanceLeavesNoInstance) {
  auto* state = Create();
  state->SetMatch("m-1", "solo", "me", 2, 1);
  engine::Destroy(state->gameObject());
  Step();
  EXPECT_FALSE(MatchRoomState::Instance());
  EXPECT_FALSE(MatchRoomState::HasMatch());
  // Shows that destruction freed the slot: a new component becomes the instance instead of being
  // removed as a duplicate.
  auto* next = Create();
  EXPECT_EQ(MatchRoomState::Instance().get(), next);
}

}  // namespace
}  // namespace Zor::Backend
