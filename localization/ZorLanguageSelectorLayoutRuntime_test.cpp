/*
 * Runs the start-up sequence on simulated time and checks where the language button ends up. Each
 * test registers its scenes first, boots one of them through the fixture, then advances the clock
 * and reads the button's parent, its anchors or the number of layout components. The lobby is
 * built with or without a safe root, so that a test can add one late.
 */
#include "localization/ZorLanguageSelectorLayoutRuntime.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/testing/EngineTest.h"
#include "engine/ui/RectTransform.h"
#include "localization/ZorLocalizationRuntime.h"
#include "localization/testing/LocalizationFixtures.h"

namespace Zor::Localization {
namespace {

using Layout = ZorLanguageSelectorLayoutRuntime;

class ZorLanguageSelectorLayoutRuntimeTest : public engine::testing::EngineTest {
 protected:
  void Boot(const char* scene) {
    // Install goes in the later hook list because it reads the active scene's name.
    engine::SceneManager::Boot(scene, {{"localization", &ZorLocalizationRuntime::Bootstrap}},
                               {{"layout", &Layout::Install}});
  }
  // Looked up on each call, since a scene load replaces the button and a kept pointer would go
  // stale.
  static engine::GameObject* Selector() { return engine::GameObject::Find("LanguageSelector"); }
  static std::string ParentName() { return Selector()->transform()->parent()->gameObject()->name(); }
  static engine::RectTransform* Rect() { return Selector()->GetComponent<engine::RectTransform>(); }
  static int Layouts() { return static_cast<int>(engine::FindObjectsOfType<Layout>(true).size()); }
};

TEST_F(ZorLanguageSelectorLayoutRuntimeTest, MovesTheButtonOnceWhenTheSafeRootAppearsAndNeverAfterALaterLobbyLoad) {
  // The safe root comes 1 s after the lobby's load.
  engine::SceneManager::RegisterScene("Lobby", [] { testing::BuildLobbyCanvas(true, false); });
  engine::SceneManager::RegisterScene("Match", {});
  Boot("Lobby");
  ASSERT_NE(Selector(), nullptr);
  EXPECT_EQ(Layouts(), 1);
  RunFor(1.0);
  EXPECT_EQ(ParentName(), "LobbyContentFrame");
  auto* safeRoot = engine::GameObject::Create("SafeRoot", engine::GameObject::Find("LobbyContentFrame")->transform());
  safeRoot->AddComponent<engine::RectTransform>();
  engine::GameObject::Create("Sibling", safeRoot->transform());
  // Longer than the 0.2 s retry interval, so at least one attempt falls within it.
  RunFor(0.25);
  EXPECT_EQ(ParentName(), "SafeRoot");
  EXPECT_EQ(Rect()->anchorMin(), engine::Vector2(0.51f, 0.905f));
  EXPECT_EQ(Rect()->anchorMax(), engine::Vector2(0.68f, 0.972f));
  EXPECT_EQ(Rect()->offsetMin(), engine::Vector2(0.0f, 0.0f));
  // "Sibling" was added before the move, so being the last child shows that the button was put on
  // top.
  EXPECT_EQ(safeRoot->transform()->GetChild(safeRoot->transform()->childCount() - 1), Selector()->transform());
  Step();
  EXPECT_EQ(Layouts(), 0);

  // Back to the lobby later in the launch: the new button stays where the language service puts it.
  engine::SceneManager::RegisterScene("Lobby", [] { testing::BuildLobbyCanvas(true, true); });
  engine::SceneManager::LoadScene("Match");
  Step();
  engine::SceneManager::LoadScene("Lobby");
  RunFor(2.0);
  EXPECT_EQ(Layouts(), 0);
  EXPECT_EQ(ParentName(), "LobbyContentFrame");
  // The language service's own anchors, distinct from the layout's 0.51 and 0.905.
  EXPECT_EQ(Rect()->anchorMin(), engine::Vector2(0.485f, 0.9f));
}

TEST_F(ZorLanguageSelectorLayoutRuntimeTest, GivesUpAfterTwentySecondsAndActsOnlyWhenStartingInTheLobby) {
  engine::SceneManager::RegisterScene("Lobby", [] { testing::BuildLobbyCanvas(true, false); });
  Boot("Lobby");
  // 19.5 s is still under the 20 s limit; the next second takes the clock past it.
  RunFor(19.5);
  EXPECT_EQ(Layouts(), 1);
  RunFor(1.0);
  EXPECT_EQ(Layouts(), 0);
  engine::GameObject::Create("SafeRoot")->AddComponent<engine::RectTransform>();
  RunFor(1.0);
  EXPECT_EQ(ParentName(), "LobbyContentFrame");
}

TEST_F(ZorLanguageSelectorLayoutRuntimeTest, InstallsNothingOutsideTheLobbyNorTwice) {
  engine::SceneManager::RegisterScene("Match", {});
  Boot("Match");
  EXPECT_EQ(Layouts(), 0);
  // The lower-case name shows that the scene check ignores case.
  engine::SceneManager::RegisterScene("lobby", [] { testing::BuildLobbyCanvas(true, true); });
  engine::SceneManager::LoadScene("lobby");
  Step();
  Layout::Install();
  Layout::Install();
  EXPECT_EQ(Layouts(), 1);
}

}  // namespace
}  // namespace Zor::Localization
