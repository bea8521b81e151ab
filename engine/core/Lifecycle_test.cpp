/*
 * Pins down the order of component callbacks. Recorder appends "tag.Callback" to g_calls from each
 * callback, and the tests clear that list, advance frames with Step and read back what arrived.
 * One test follows a component from being added to its first frame, the other from Destroy to its
 * teardown.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Instantiate.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

std::vector<std::string> g_calls;

class Recorder : public Behaviour {
  ZOR_COMPONENT(Recorder)
 public:
  std::string tag = "r";
  ZOR_FIELDS(tag)
  void Awake() override { g_calls.push_back(tag + ".Awake"); }
  void OnEnable() override { g_calls.push_back(tag + ".OnEnable"); }
  void Start() override { g_calls.push_back(tag + ".Start"); }
  void FixedUpdate() override { g_calls.push_back(tag + ".FixedUpdate"); }
  void Update() override { g_calls.push_back(tag + ".Update"); }
  void LateUpdate() override { g_calls.push_back(tag + ".LateUpdate"); }
  void OnDisable() override { g_calls.push_back(tag + ".OnDisable"); }
  void OnDestroy() override { g_calls.push_back(tag + ".OnDestroy"); }
};

class LifecycleTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Cleared after the base set-up, so anything recorded before the test body is dropped.
    g_calls.clear();
  }
  static bool Has(const std::string& call) {
    return std::find(g_calls.begin(), g_calls.end(), call) != g_calls.end();
  }
};

TEST_F(LifecycleTest, ComponentAddedToActiveObjectAwakesAtOnceAndStartsNextFrame) {
  auto* go = GameObject::Create("a");
  auto r = go->AddComponent<Recorder>();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
  g_calls.clear();
  Step(0.02f);
  // Guards the indexing below. It is a lower bound because the checks fix only the first three
  // calls and the last, not how many come between.
  ASSERT_GE(g_calls.size(), 3u);
  EXPECT_EQ(g_calls[0], "r.Start");
  EXPECT_EQ(g_calls[1], "r.FixedUpdate");
  EXPECT_EQ(g_calls[2], "r.Update");
  EXPECT_EQ(g_calls.back(), "r.LateUpdate");
}

TEST_F(LifecycleTest, DestroyNullsRefAtOnceAndCallbacksRunInDestructionStep) {
  auto* go = GameObject::Create("a");
  auto r = go->AddComponent<Recorder>();
  Ref<GameObject> ref(go);
  Step();
  g_calls.clear();
  Destroy(go);
  EXPECT_FALSE(ref.valid());
  EXPECT_FALSE(r.valid());
  // Lookup by name must skip the object at once, though the name index may list it until the next
  // Collect.
  EXPECT_EQ(GameObject::Find("a"), nullptr);
  EXPECT_TRUE(g_calls.empty());
  Step();
  // Teardown comes without one last Update, even though the object was still active when Destroy
  // was called.
  EXPECT_FALSE(Has("r.Update"));
  EXPECT_TRUE(Has("r.OnDisable"));
  EXPECT_TRUE(Has("r.OnDestroy"));
}

}  // namespace
}  // namespace engine
