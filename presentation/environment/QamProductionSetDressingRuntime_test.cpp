/*
 * Runs the scenery build from scene load to finished root: stub templates are registered, a scene
 * is loaded, the service is started, and time is advanced past the build delay before the root and
 * the log are inspected. The first three cases load Match before Bootstrap and so exercise the
 * build that Bootstrap itself starts. The last case starts the service first and depends on the
 * scene-loaded handler.
 */
#include "presentation/environment/QamProductionSetDressingRuntime.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "presentation/environment/testing/TemplateTest.h"

namespace Zor::Presentation {
namespace {

using engine::Vector3;
using Runtime = QamProductionSetDressingRuntime;

constexpr const char* kTemplates[] = {"House1",  "House2",           "VillageLarge", "CitySUV",
                                      "T12Tank", "AttackHelicopter", "Chainlink"};

class QamProductionSetDressingRuntimeTest : public Testing::TemplateTest {
 protected:
  static void RegisterTemplates(std::string_view except = {}) {
    for (const char* name : kTemplates) {
      if (name == except) continue;
      // The lambda copies the pointer, which refers to a string literal, so it stays valid when
      // the template is instantiated long after this loop.
      engine::Resources::RegisterTemplate(std::string("QAM/SetDressing/") + name, [name] {
        engine::GameObject* go = engine::GameObject::Create(name);
        // A scale other than 1 makes it visible if the build overwrites the template's own scale.
        go->transform()->SetLocalScale({2, 2, 2});
        return go;
      });
    }
  }
  void Load(const char* scene) {
    // The scene's builder is empty, so the pieces found later come from the service and not from
    // the scene.
    engine::SceneManager::RegisterScene(scene, [] {});
    engine::SceneManager::LoadScene(scene);
    Step();
  }
  static engine::GameObject* Root() { return engine::GameObject::Find(Runtime::RootName); }
};

TEST_F(QamProductionSetDressingRuntimeTest, ElevenPiecesStandAroundTheCentreHalfASecondAfterTheLoad) {
  RegisterTemplates();
  Load("Match");
  Runtime::Bootstrap();
  // 0.4 s is short of the 0.5 s delay; the next 0.2 s brings the total to 0.6 s, which also leaves
  // room for the frame waited first.
  RunFor(0.4);
  EXPECT_EQ(Root(), nullptr);
  RunFor(0.2);
  ASSERT_NE(Root(), nullptr);
  EXPECT_TRUE(log().Contains("QAM_STAGE3_SET_DRESSING_READY children=11"));
  struct Expected {
    const char* name;
    Vector3 position;
    float yaw;
  };
  // World positions are Center plus offset: House2 has z = 76 + 12 = 88, and the first fence piece
  // has x = 4 * (1 - 3) = -8. Fence pieces 2 and 4 are covered only by the count of 11.
  const Expected expected[] = {
      {"QAM_STAGE3_House1", {-12, 0, 86}, 165},      {"QAM_STAGE3_House2", {9, 0, 88}, 200},
      {"QAM_STAGE3_VillageLarge", {0, 0, 101}, 180}, {"QAM_STAGE3_CitySUV", {-7, 0, 71}, 28},
      {"QAM_STAGE3_T12Tank", {7, 0, 73}, -18},       {"QAM_STAGE3_AttackHelicopter", {20, 0, 78}, 205},
      {"QAM_STAGE3_Chainlink_1", {-8, 0, 77}, 0},    {"QAM_STAGE3_Chainlink_3", {0, 0, 77}, 0},
      {"QAM_STAGE3_Chainlink_5", {8, 0, 77}, 0},
  };
  for (const Expected& e : expected) {
    engine::Transform* piece = Root()->transform()->Find(e.name);
    ASSERT_NE(piece, nullptr) << e.name;
    EXPECT_NEAR((piece->position() - e.position).magnitude(), 0.0f, 1e-4) << e.name;
    EXPECT_NEAR(engine::Quaternion::Angle(piece->rotation(), engine::Quaternion::Euler(0, e.yaw, 0)), 0.0f, 1e-2)
        << e.name;
    EXPECT_EQ(piece->localScale(), Vector3(2, 2, 2)) << e.name;  // the template's own scale
  }
  // Index 10 is the last of eleven children, so this checks the spawn order: six table pieces,
  // then the fence from 1 to 5.
  EXPECT_EQ(Root()->transform()->GetChild(10)->gameObject()->name(), "QAM_STAGE3_Chainlink_5");
  // Built once per load.
  RunFor(2.0);
  EXPECT_EQ(engine::GameObject::FindAll(Runtime::RootName, true).size(), 1u);
  EXPECT_EQ(log().CountContaining("QAM_STAGE3_SET_DRESSING_READY"), 1);
}

TEST_F(QamProductionSetDressingRuntimeTest, AMissingTemplateIsLoggedAndTheRestIsSpawned) {
  RegisterTemplates("Chainlink");
  Load("Match");
  Runtime::Bootstrap();
  RunFor(0.6);
  EXPECT_EQ(log().CountContaining("QAM_STAGE3_RESOURCE_MISSING QAM/SetDressing/Chainlink"), 5);
  EXPECT_TRUE(log().Contains("QAM_STAGE3_SET_DRESSING_READY children=6"));
}

TEST_F(QamProductionSetDressingRuntimeTest, AnExistingRootIsKept) {
  RegisterTemplates();
  Load("Match");
  engine::GameObject::Create(std::string(Runtime::RootName));
  Runtime::Bootstrap();
  RunFor(0.6);
  EXPECT_EQ(Root()->transform()->childCount(), 0);
  EXPECT_FALSE(log().Contains("QAM_STAGE3_SET_DRESSING_READY"));
}

TEST_F(QamProductionSetDressingRuntimeTest, ALobbyLoadedBeforeTheBuildGetsNoneAndTheNextMatchGetsItsOwn) {
  RegisterTemplates();
  Runtime::Bootstrap();
  Load("Match");
  // The build is still waiting at 0.2 s when the lobby replaces the match.
  RunFor(0.2);
  Load("Lobby");
  RunFor(1.0);
  EXPECT_EQ(Root(), nullptr);
  EXPECT_FALSE(log().Contains("QAM_STAGE3_SET_DRESSING_READY"));
  Load("Match");
  RunFor(0.6);
  ASSERT_NE(Root(), nullptr);
  EXPECT_EQ(Root()->transform()->childCount(), 11);
}

}  // namespace
}  // namespace Zor::Presentation
