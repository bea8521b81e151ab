/*
 * Binds a hand-built tile with all its widgets and checks what a player would see and what a press
 * calls. One test goes through the combinations of owned and equipped, the other rebinds the same
 * tile to prove that listeners do not pile up.
 */
#include "presentation/characters/AppearanceItemCard.h"

#include <gtest/gtest.h>

#include "engine/render/Texture2D.h"
#include "engine/testing/EngineTest.h"

namespace Zor::Presentation {
namespace {

class AppearanceItemCardTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    auto* go = engine::GameObject::Create("Card");
    card = go->AddComponent<AppearanceItemCard>().get();
    card->previewImage = engine::GameObject::Create("Picture", go->transform())->AddComponent<engine::Image>();
    card->ownedBadge = engine::GameObject::Create("Owned", go->transform());
    card->lockedBadge = engine::GameObject::Create("Locked", go->transform());
    card->equippedBadge = engine::GameObject::Create("Equipped", go->transform());
    card->button = go->AddComponent<engine::Button>();
    item = std::make_shared<CosmeticItemDefinition>();
    item->itemId = "head_sand";
  }
  AppearanceItemCard* card = nullptr;
  std::shared_ptr<CosmeticItemDefinition> item;
};

TEST_F(AppearanceItemCardTest, BadgesFollowOwnershipAndTheEquippedState) {
  struct Case {
    bool owned, equipped, ownedBadge, lockedBadge, equippedBadge;
  };
  // The last row is an equipped item that is not owned: two badges show, because the locked one
  // looks at ownership alone while the equipped one ignores it.
  const Case cases[] = {{true, false, true, false, false},
                        {true, true, false, false, true},
                        {false, false, false, true, false},
                        {false, true, false, true, true}};
  auto sprite = engine::Sprite::Create(std::make_shared<engine::Texture2D>(8, 8), engine::Rect(0, 0, 8, 8));
  for (const Case& k : cases) {
    // The picture is passed for owned rows only, so the rows also switch the image off and on
    // again on the same tile.
    card->Bind(item, k.owned ? sprite : nullptr, k.owned, k.equipped, nullptr);
    EXPECT_EQ(card->ownedBadge->activeSelf(), k.ownedBadge);
    EXPECT_EQ(card->lockedBadge->activeSelf(), k.lockedBadge);
    EXPECT_EQ(card->equippedBadge->activeSelf(), k.equippedBadge);
    EXPECT_EQ(card->previewImage->enabled(), k.owned) << "shown exactly when there is a picture";
  }
  EXPECT_EQ(card->Item(), item);
}

TEST_F(AppearanceItemCardTest, BindingTwiceLeavesOnlyTheSecondCallback) {
  int first = 0;
  std::string pressed;
  card->Bind(item, nullptr, true, false, [&](const auto&) { ++first; });
  auto other = std::make_shared<CosmeticItemDefinition>();
  other->itemId = "face_ice";
  // Appending the id of the item received proves both that this callback ran once and that it was
  // given the new item.
  card->Bind(other, nullptr, true, false, [&](const auto& i) { pressed += i->itemId; });
  card->button->Press();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(pressed, "face_ice");
  EXPECT_EQ(card->button->onClick.count(), 1u);
  // An empty callback still replaces the earlier one, so the press below must leave the recorded
  // text as it was.
  card->Bind(item, nullptr, true, false, nullptr);
  card->button->Press();  // nothing to call
  EXPECT_EQ(pressed, "face_ice");
}

}  // namespace
}  // namespace Zor::Presentation
