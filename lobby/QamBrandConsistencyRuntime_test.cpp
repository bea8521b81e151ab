/*
 * Checks the replacement rule on plain strings, then the timing of the passes in a running engine.
 * The second test follows texts created before, between and after the passes, and then loads a
 * scene to see the cycle restart.
 */
#include "lobby/QamBrandConsistencyRuntime.h"

#include <gtest/gtest.h>

#include "engine/testing/EngineTest.h"
#include "engine/ui/Text.h"

namespace Zor::Presentation {
namespace {

TEST(QamBrandConsistencyRuntimeTest, RebrandsTheTwoOlderTitles) {
  const std::pair<const char*, const char*> cases[] = {
      {"ZOR // CINDREL", "QAM // BATTLE ROYALE"},
      {"ZOR // Cindrel SEASON 1 and more", "QAM // BATTLE ROYALE"},
      {"Play ZOR // CINDREL", "QAM // BATTLE ROYALE"},
      {"ZOR", "QAM"},
      {"ZOR stores your profile", "ZOR stores your profile"},
      {"zor // cindrel", "zor // cindrel"},
      {"zor", "zor"},
      {"", ""},
  };
  for (const auto& [before, after] : cases) EXPECT_EQ(QamBrandConsistencyRuntime::Rebrand(before), after) << before;
}

class BrandPassTest : public engine::testing::EngineTest {};

TEST_F(BrandPassTest, PassesReachInactiveTextsAndRunTwiceAfterEachLoad) {
  engine::SceneManager::RegisterScene("Any", [] {});
  engine::SceneManager::LoadScene("Any");
  Step();
  engine::GameObject* hidden = engine::GameObject::Create("Hidden");
  auto title = hidden->AddComponent<engine::Text>();
  title->SetText("ZOR // CINDREL");
  hidden->SetActive(false);
  // The scene was loaded before this, so the first passes come from Awake, not from the scene-load
  // handler.
  QamBrandConsistencyRuntime::Bootstrap();
  // Instance() is set by now, so this call returns early and the count stays at one.
  QamBrandConsistencyRuntime::Bootstrap();
  EXPECT_EQ(engine::FindObjectsOfType<QamBrandConsistencyRuntime>(true).size(), 1u);
  // 0.4 s falls between the first pass at about 0.25 s and the second at about 1.0 s.
  RunFor(0.4);
  EXPECT_EQ(title->text(), "QAM // BATTLE ROYALE");
  // A text made between the passes is caught by the second.
  auto late = engine::GameObject::Create("Late")->AddComponent<engine::Text>();
  late->SetText("ZOR");
  // Reaches about 1.4 s in total, beyond the second pass.
  RunFor(1.0);
  EXPECT_EQ(late->text(), "QAM");
  // After the last pass a new text keeps its own.
  auto after = engine::GameObject::Create("After")->AddComponent<engine::Text>();
  after->SetText("ZOR");
  RunFor(2.0);
  EXPECT_EQ(after->text(), "ZOR");
  engine::SceneManager::LoadScene("Any");
  Step();
  auto reloaded = engine::GameObject::Create("Reloaded")->AddComponent<engine::Text>();
  reloaded->SetText("ZOR");
  RunFor(1.2);
  EXPECT_EQ(reloaded->text(), "QAM") << "every scene load starts the passes again";
}

}  // namespace
}  // namespace Zor::Presentation
