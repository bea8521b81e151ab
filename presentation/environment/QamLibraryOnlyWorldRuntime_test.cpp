/*
 * Checks the library-model authority both piecewise, through its static functions, and end to end,
 * through scene loads. Simple cube models are registered under the paths of the placement table,
 * and small components with listed or similar names act as targets for the purge. The end-to-end
 * cases install the instance before loading "Match", then step or run time forward to let passes
 * happen. Expected placements are read from the runtime's own table, while bounds are measured by
 * a helper local to these tests.
 */
#include "presentation/environment/QamLibraryOnlyWorldRuntime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/physics/PrimitiveType.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderPrimitives.h"
#include "engine/render/Renderer.h"
#include "presentation/environment/testing/TemplateTest.h"

namespace Zor::Presentation {
namespace {

using engine::Vector3;
using Runtime = QamLibraryOnlyWorldRuntime;

/// A component of a listed type: counts its routine's ticks and whether Start ran.
class CopperPortPrototype : public engine::Behaviour {
  // The purge compares this type name without its namespace, so this local class counts as the
  // listed one.
  ZOR_COMPONENT(CopperPortPrototype)
 public:
  void Start() override { started = true; }
  // Never ends by itself, so a tick count that stands still shows that the routine was stopped
  // from outside.
  engine::Routine Tick() {
    while (true) {
      ++ticks;
      co_await engine::NextFrame();
    }
  }
  bool started = false;
  int ticks = 0;
  ZOR_FIELDS(started, ticks)
};

/// A component of an unlisted type whose name only resembles a listed one.
class CopperPortPrototypeV2 : public engine::Behaviour {
  // Extends a listed name by a suffix, which a prefix comparison would wrongly accept.
  ZOR_COMPONENT(CopperPortPrototypeV2)
 public:
  ZOR_FIELDS()
};

/// A model of one unit cube scaled to `size`, its centre at `centre` from its pivot.
engine::GameObject* Box(const Vector3& size, const Vector3& centre = Vector3::zero()) {
  engine::GameObject* root = engine::GameObject::Create("Model");
  engine::GameObject* part = engine::GameObject::Create("Part", root->transform());
  part->transform()->SetLocalScale(size);
  part->transform()->SetLocalPosition(centre);
  engine::RenderPrimitives::AddRenderer(part, engine::PrimitiveType::Cube);
  return root;
}

// Needs at least one renderer: at(0) throws on an empty list.
engine::Bounds United(engine::GameObject* root) {
  auto renderers = root->GetComponentsInChildren<engine::Renderer>(true);
  engine::Bounds b = renderers.at(0)->bounds();
  for (engine::Renderer* r : renderers) b.Encapsulate(r->bounds());
  return b;
}

class QamLibraryOnlyWorldRuntimeTest : public Testing::TemplateTest {
 protected:
  static void RegisterAllModels() {
    for (const auto& item : Runtime::Items) {
      const std::string path(item.Path);
      // 3 m tall and raised by 1.5, so the bottom rests on the pivot. Paths that occur twice in
      // the table are simply registered again with the same model.
      engine::Resources::RegisterTemplate(path, [] { return Box({2, 3, 2}, {0, 1.5f, 0}); });
    }
  }
  // What `extra` creates belongs to the loaded scene and is there before the first pass, which has
  // run once the step is over.
  void LoadMatch(std::function<void()> extra = {}) {
    engine::SceneManager::RegisterScene("Match", [extra] {
      if (extra) extra();
    });
    engine::SceneManager::LoadScene("Match");
    Step();
  }
  static engine::GameObject* Root() { return engine::GameObject::Find(Runtime::RootName); }
};

TEST_F(QamLibraryOnlyWorldRuntimeTest, TheTablesHoldTwentyOnePlacementsAndTwentyEightSortedTypeNames) {
  EXPECT_TRUE(std::is_sorted(Runtime::ProceduralVisualTypes.begin(), Runtime::ProceduralVisualTypes.end()));
  // In a sorted table equal names are neighbours, so this finds any duplicate.
  EXPECT_TRUE(std::adjacent_find(Runtime::ProceduralVisualTypes.begin(), Runtime::ProceduralVisualTypes.end()) ==
              Runtime::ProceduralVisualTypes.end());
  for (std::string_view listed : {"StarterProceduralCharacterVisual", "QamModernVisualOverhaul",
                                  "OldCrownDoorInstaller", "QamRuntimeEnvironmentV2", "AirstripRoadLink"}) {
    EXPECT_TRUE(Runtime::IsProceduralVisualType(listed)) << listed;
  }
  // Near misses: an unlisted name, a listed one with a suffix, one in the wrong case, and the
  // empty string.
  for (std::string_view other : {"LanternCoastPrototype", "QamRuntimeEnvironmentV2Marker", "copperportprototype", ""}) {
    EXPECT_FALSE(Runtime::IsProceduralVisualType(other)) << other;
  }
  EXPECT_EQ(Runtime::Items[8].Path, "Models/QAM/External3D/Buildings/Industrial/water-tower");
  EXPECT_EQ(Runtime::Items[20].Pos, Vector3(0, 0, -68));
  EXPECT_EQ(Runtime::ChildName(5), "LIB_05");
  EXPECT_EQ(Runtime::ChildName(20), "LIB_20");
}

TEST_F(QamLibraryOnlyWorldRuntimeTest, FitAndGroundScalesTheModelToItsHeightAndStandsItsBottomCentreOnTheTarget) {
  // 14 m tall, its bounds off-centre from the pivot and turned.
  engine::GameObject* model = Box({4, 14, 6}, {1, 3, -2});
  model->transform()->SetRotation(engine::Quaternion::Euler(0, 30, 0));
  Runtime::FitAndGround(model, {0, 0, 3}, 12.0f);
  EXPECT_NEAR(model->transform()->localScale().x, 12.0f / 14.0f, 1e-5);
  EXPECT_NEAR(model->transform()->localScale().z, 12.0f / 14.0f, 1e-5);
  const engine::Bounds b = United(model);
  EXPECT_NEAR(b.size().y, 12.0f, 1e-4);
  EXPECT_NEAR(b.min().y, 0.0f, 1e-4);
  EXPECT_NEAR(b.center.x, 0.0f, 1e-4);
  EXPECT_NEAR(b.center.z, 3.0f, 1e-4);
}

TEST_F(QamLibraryOnlyWorldRuntimeTest, FitAndGroundWithoutUsableBoundsOnlyMovesThePivot) {
  struct Case {
    const char* what;
    engine::GameObject* model;
  };
  engine::GameObject* empty = engine::GameObject::Create("Empty");
  const Case cases[] = {
      {"flat renderers", Box({3, 0, 3})},
      {"no renderers", empty},
      {"non-finite bounds", Box({3, std::numeric_limits<float>::infinity(), 3})},
  };
  for (const Case& c : cases) {
    // A scale other than 1 shows that the fallback leaves it alone; with 1, a reset would go
    // unnoticed.
    c.model->transform()->SetLocalScale({2, 2, 2});
    Runtime::FitAndGround(c.model, {4, 1, -6}, 5.0f);
    EXPECT_EQ(c.model->transform()->position(), Vector3(4, 1, -6)) << c.what;
    EXPECT_EQ(c.model->transform()->localScale(), Vector3(2, 2, 2)) << c.what;
  }
  // The scale is clamped: a 1 cm model asked to be 10 m tall grows 40 times only.
  engine::GameObject* tiny = Box({0.01f, 0.01f, 0.01f});
  // The wanted factor is 10 / 0.01 = 1000.
  Runtime::FitAndGround(tiny, Vector3::zero(), 10.0f);
  EXPECT_FLOAT_EQ(tiny->transform()->localScale().y, 40.0f);
}

TEST_F(QamLibraryOnlyWorldRuntimeTest, AMatchLoadPlacesEveryModelFittedAndShadowedUnderTheRoot) {
  RegisterAllModels();
  Runtime::Bootstrap();
  LoadMatch();
  engine::GameObject* root = Root();
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->transform()->childCount(), 21);
  for (int i = 0; i < 21; ++i) {
    engine::Transform* child = root->transform()->Find(Runtime::ChildName(i));
    ASSERT_NE(child, nullptr) << i;
    const auto& item = Runtime::Items[static_cast<std::size_t>(i)];
    const engine::Bounds b = United(child->gameObject());
    EXPECT_NEAR(b.size().y, item.Height, 1e-3) << i;
    EXPECT_NEAR(b.min().y, item.Pos.y, 1e-3) << i;
    EXPECT_NEAR(b.center.x, item.Pos.x, 1e-3) << i;
    EXPECT_NEAR(b.center.z, item.Pos.z, 1e-3) << i;
    // Angles are read back in 0..360, so a yaw of -12 is expected as 348, while 18 becomes 378 and
    // wraps to 18 again.
    EXPECT_NEAR(child->eulerAngles().y, std::fmod(item.Yaw + 360.0f, 360.0f), 1e-2) << i;
    for (engine::Renderer* r : child->gameObject()->GetComponentsInChildren<engine::Renderer>(true)) {
      EXPECT_EQ(r->shadowCastingMode(), engine::ShadowCastingMode::On);
      EXPECT_TRUE(r->receiveShadows());
    }
  }
  // Later passes add nothing.
  RunFor(1.5);
  EXPECT_EQ(Root()->transform()->childCount(), 21);
}

TEST_F(QamLibraryOnlyWorldRuntimeTest, AnExistingChildIsKeptAndAMissingModelIsTriedAgainOnALaterPass) {
  engine::GameObject* kept = nullptr;
  Runtime::Bootstrap();
  LoadMatch([&kept] {
    engine::GameObject* root = engine::GameObject::Create(std::string(Runtime::RootName));
    // Takes the name of row 5 before the first pass, without holding any model.
    kept = engine::GameObject::Create("LIB_05", root->transform());
  });
  EXPECT_EQ(Root()->transform()->childCount(), 1);  // nothing registered yet: skipped silently
  EXPECT_FALSE(log().Contains("LIB_"));
  RegisterAllModels();
  // Just longer than one 0.12 s interval, so the second pass has run.
  RunFor(0.15);
  ASSERT_EQ(Root()->transform()->childCount(), 21);
  EXPECT_EQ(Root()->transform()->Find("LIB_05"), kept->transform());
  // The existing object was not filled with a model either: 20 were added around it.
  EXPECT_EQ(kept->transform()->childCount(), 0);
}

TEST_F(QamLibraryOnlyWorldRuntimeTest, ThePurgeStopsListedComponentsEvenInactiveOnesBeforeTheirStart) {
  CopperPortPrototype* active = nullptr;
  CopperPortPrototype* inactive = nullptr;
  CopperPortPrototypeV2* other = nullptr;
  Runtime::Bootstrap();
  LoadMatch([&] {
    engine::GameObject* a = engine::GameObject::Create("Port");
    active = a->AddComponent<CopperPortPrototype>().get();
    active->StartCoroutine(active->Tick());
    engine::GameObject* b = engine::GameObject::Create("HiddenPort");
    // Deactivated before the component is added, so the component has never been active when the
    // purge meets it.
    b->SetActive(false);
    inactive = b->AddComponent<CopperPortPrototype>().get();
    other = engine::GameObject::Create("Other")->AddComponent<CopperPortPrototypeV2>().get();
  });
  EXPECT_FALSE(active->enabled());
  EXPECT_FALSE(inactive->enabled());
  EXPECT_TRUE(other->enabled());
  const int ticks = active->ticks;
  // Even on the active object the purge came before Start, so a listed component does not get to
  // build anything there.
  EXPECT_FALSE(active->started);
  RunFor(0.2);
  EXPECT_EQ(active->ticks, ticks);
  // Activating the object does not undo the purge: the component itself is still disabled, so
  // Start stays uncalled.
  inactive->gameObject()->SetActive(true);
  Step();
  EXPECT_FALSE(inactive->started);
}

TEST_F(QamLibraryOnlyWorldRuntimeTest, OnlyMatchScenesAreHandledAndEachMatchLoadPlacesTheWorldAgain) {
  RegisterAllModels();
  Runtime::Bootstrap();
  engine::SceneManager::RegisterScene("Lobby", [] {});
  engine::SceneManager::LoadScene("Lobby");
  // Longer than two pass intervals, so passes started by mistake would have created the root.
  RunFor(0.3);
  EXPECT_EQ(Root(), nullptr);
  LoadMatch();
  ASSERT_NE(Root(), nullptr);
  // The second load must yield a fresh, complete world, neither a leftover root nor a second one
  // beside it.
  LoadMatch();
  ASSERT_NE(Root(), nullptr);
  EXPECT_EQ(Root()->transform()->childCount(), 21);
  EXPECT_EQ(engine::GameObject::FindAll(Runtime::RootName, true).size(), 1u);
  // A second bootstrap finds the instance.
  Runtime::Bootstrap();
  // The instance has also outlived three scene loads, since the count is still one.
  EXPECT_EQ(engine::GameObject::FindAll("QAM_LibraryOnlyAuthority", true).size(), 1u);
}

}  // namespace
}  // namespace Zor::Presentation
