/*
 * Checks that two lobby background services stay absent after a signed-in boot and that each shows
 * its picture once installed by hand. One test drives both in turn on the same booted lobby, so
 * the second half starts from the scene that the first half has changed.
 */
#include "lobby/QamCleanLobbyBackgroundRuntime.h"

#include <gtest/gtest.h>

#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "lobby/QamLobbyArtworkAuthority.h"
#include "lobby/testing/LobbyBootFixture.h"

namespace Zor::Presentation {
namespace {

class DormantLobbyBackgroundTest : public Zor::Lobby::Testing::LobbyBootFixture {};

TEST_F(DormantLobbyBackgroundTest, NeitherRunsUnlessInstalledAndEachLaysItsPictureWhenItIs) {
  BootSignedIn();
  EXPECT_FALSE(QamCleanLobbyBackgroundRuntime::Instance());
  EXPECT_FALSE(QamLobbyArtworkAuthority::Instance());
  EXPECT_EQ(engine::GameObject::Find(QamCleanLobbyBackgroundRuntime::ObjectName), nullptr);

  QamCleanLobbyBackgroundRuntime::Bootstrap();
  // At 60 frames per second the twelve frame applies take 0.2 s, and the 0.75 s wait puts the last
  // one at 0.95 s, inside this second.
  RunFor(1.0);
  auto clean = QamCleanLobbyBackgroundRuntime::Instance();
  ASSERT_TRUE(clean);
  engine::RawImage* background = clean->runtimeBackground.get();
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(background->texture(), clean->modernLobby);
  engine::GameObject* root = engine::GameObject::Find(std::string(Zor::Lobby::Testing::kSafeRoot));
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(background->transform()->parent(), root->transform());
  EXPECT_EQ(root->transform()->GetChild(0), background->transform()) << "drawn first";
  int count = 0;
  for (int i = 0; i < root->transform()->childCount(); ++i) {
    if (root->transform()->GetChild(i)->gameObject()->name() == QamCleanLobbyBackgroundRuntime::BackgroundName) ++count;
  }
  EXPECT_EQ(count, 1) << "13 applies, one background";

  // The artwork authority shows the same picture on the screen's own "LobbyBackground", activating it.
  const auto legacy = engine::FindObjectsOfType<engine::RawImage>(true);
  engine::RawImage* lobbyBackground = nullptr;
  for (auto* image : legacy) {
    if (image->gameObject()->name() == "LobbyBackground") lobbyBackground = image;
  }
  ASSERT_NE(lobbyBackground, nullptr);
  // Starting from an inactive object means the activeSelf check below passes only if something
  // switched it on again.
  lobbyBackground->gameObject()->SetActive(false);
  QamLobbyArtworkAuthority::Bootstrap();
  // The repeated call checks that installing twice still leaves one component, which the count
  // below confirms.
  QamLobbyArtworkAuthority::Bootstrap();
  RunFor(0.5);
  EXPECT_EQ(engine::FindObjectsOfType<QamLobbyArtworkAuthority>(true).size(), 1u);
  EXPECT_EQ(lobbyBackground->texture(), QamLobbyArtworkAuthority::Instance()->lobbyTexture);
  EXPECT_TRUE(lobbyBackground->gameObject()->activeSelf());
  EXPECT_EQ(lobbyBackground->transform()->GetSiblingIndex(), 0);
}

}  // namespace
}  // namespace Zor::Presentation
