/*
 * Tests the lobby squad record in two ways: one walks a single instance through its setters and
 * checks the readiness answers and the number of Changed events, the other creates a second
 * component and loads a scene to check that the first instance and its data stay.
 */
#include "backend/SquadLobbyState.h"

#include <gtest/gtest.h>

#include "engine/testing/EngineTest.h"

namespace Zor::Lobby {
namespace {

class SquadLobbyStateTest : public engine::testing::EngineTest {};

SquadLobbyState::Member Member(const char* id, bool ready) {
  SquadLobbyState::Member m;
  m.user_id = id;
  m.is_ready = ready;
  return m;
}

TEST_F(SquadLobbyStateTest, SettersAndReadiness) {
  auto* state = engine::GameObject::Create("SquadLobbyState")->AddComponent<SquadLobbyState>().get();
  ASSERT_EQ(SquadLobbyState::Instance().get(), state);
  int changed = 0;
  state->Changed.Add([&] { ++changed; });
  EXPECT_FALSE(state->HasSquad());
  EXPECT_FALSE(state->AllReady()) << "no members is not all ready";

  // A member is set first so that the emptied list after SetSquad proves the reset; on a list that
  // was empty all along the check would pass anyway.
  state->SetMembers({Member("a", true)});
  state->SetSquad("sq-1", true);
  EXPECT_TRUE(state->HasSquad());
  EXPECT_TRUE(state->IsLeader());
  EXPECT_TRUE(state->Members().empty()) << "a new squad starts without members";

  state->SetMembers({Member("a", true), Member("b", false)});
  EXPECT_FALSE(state->AllReady());
  state->SetMembers({Member("a", true), Member("b", true)});
  EXPECT_TRUE(state->AllReady());

  state->SetSquad(" ", false);
  EXPECT_FALSE(state->HasSquad()) << "a blank id is no squad";
  state->Clear();
  EXPECT_EQ(state->SquadId(), "");
  EXPECT_FALSE(state->IsLeader());
  EXPECT_TRUE(state->Members().empty());
  // Three SetMembers, two SetSquad and one Clear since the handler was added make 6, one event for
  // each call.
  EXPECT_EQ(changed, 6);
}

TEST_F(SquadLobbyStateTest, PersistentSingletonAndDuplicateDestroysItself) {
  engine::SceneManager::RegisterScene("Match", nullptr);
  auto* state = engine::GameObject::Create("SquadLobbyState")->AddComponent<SquadLobbyState>().get();
  state->SetSquad("sq-9", false);
  engine::Ref<engine::GameObject> duplicate(engine::GameObject::Create("SquadLobbyState"));
  duplicate->AddComponent<SquadLobbyState>();
  EXPECT_FALSE(duplicate);
  engine::SceneManager::LoadScene("Match");
  Step();
  ASSERT_EQ(SquadLobbyState::Instance().get(), state);
  EXPECT_EQ(state->SquadId(), "sq-9");
}

}  // namespace
}  // namespace Zor::Lobby
