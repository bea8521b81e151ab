/*
 * Checks the lobby state by calling its setters directly: which calls raise Changed, how names are
 * cleaned, and that one instance lasts across a scene load. Each Changed counter is attached after
 * the component is made and compared with the number of accepted calls.
 */
#include "backend/LobbyState.h"

#include <gtest/gtest.h>

#include "engine/testing/EngineTest.h"

namespace Zor::Lobby {
namespace {

class LobbyStateTest : public engine::testing::EngineTest {};

TEST_F(LobbyStateTest, DefaultsAndSettersRaiseChanged) {
  EXPECT_FALSE(LobbyState::Instance());
  auto* state = engine::GameObject::Create("LobbyState")->AddComponent<LobbyState>().get();
  ASSERT_EQ(LobbyState::Instance().get(), state);
  EXPECT_EQ(state->SelectedMode(), MatchMode::Solo);
  EXPECT_EQ(state->DisplayName(), "Player");
  EXPECT_EQ(state->SelectedCharacterId(), "soldier_02");
  int changed = 0;
  state->Changed.Add([&] { ++changed; });

  state->SetMode(MatchMode::Squad);
  EXPECT_EQ(state->SelectedMode(), MatchMode::Squad);
  state->SetCharacter("  ");
  EXPECT_EQ(state->SelectedCharacterId(), "soldier_02") << "a blank id is ignored";
  EXPECT_EQ(changed, 1) << "and raises nothing";
  state->SetCharacter("custom_9");
  EXPECT_EQ(state->SelectedCharacterId(), "custom_9");
  // The mode and "custom_9" make two; the blank id in between added nothing.
  EXPECT_EQ(changed, 2);
}

TEST_F(LobbyStateTest, DisplayNameIsTrimmedCutOrDefaulted) {
  auto* state = engine::GameObject::Create("LobbyState")->AddComponent<LobbyState>().get();
  struct Case {
    const char* value;
    const char* stored;
  };
  // The 25 letters are cut to 18. The last name has 17 + 2 = 19 units, and a cut at 18 would halve
  // the emoji, so 17 remain.
  const Case cases[] = {{"  Ana  ", "Ana"},
                        {"", "Player"},
                        {" \t ", "Player"},
                        {"ABCDEFGHIJKLMNOPQRSTUVWXY", "ABCDEFGHIJKLMNOPQR"},
                        // 17 letters and an emoji (two code units): the pair is not split.
                        {"ABCDEFGHIJKLMNOPQ\xF0\x9F\x98\x80", "ABCDEFGHIJKLMNOPQ"}};
  int changed = 0;
  state->Changed.Add([&] { ++changed; });
  for (const auto& c : cases) {
    state->SetDisplayName(c.value);
    EXPECT_EQ(state->DisplayName(), c.stored) << c.value;
  }
  // The two blank names count as well, since they store "Player" and raise Changed.
  EXPECT_EQ(changed, 5);
}

TEST_F(LobbyStateTest, PersistentSingletonAndDuplicateDestroysItself) {
  engine::SceneManager::RegisterScene("Match", nullptr);
  auto* state = engine::GameObject::Create("LobbyState")->AddComponent<LobbyState>().get();
  state->SetDisplayName("Kai");
  // A reference that turns empty on destruction, so the check below can ask about an object that
  // is already gone. No frame runs in between: adding the component is enough to destroy it.
  engine::Ref<engine::GameObject> duplicate(engine::GameObject::Create("Other"));
  duplicate->AddComponent<LobbyState>();
  EXPECT_FALSE(duplicate);
  engine::SceneManager::LoadScene("Match");
  Step();
  ASSERT_EQ(LobbyState::Instance().get(), state);
  EXPECT_EQ(LobbyState::Instance()->DisplayName(), "Kai");
}

}  // namespace
}  // namespace Zor::Lobby
