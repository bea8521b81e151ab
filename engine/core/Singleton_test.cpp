/*
 * Checks the singleton slot through a component that claims it in Awake and releases it in
 * OnDestroy, first inside an application and then with none, where per-application state falls
 * back to a process-wide copy.
 */
#include "engine/core/Singleton.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

class Keeper : public Behaviour {
  ZOR_COMPONENT(Keeper)
 public:
  void Awake() override { Singleton<Keeper>::ClaimPersistent(this); }
  void OnDestroy() override { Singleton<Keeper>::Release(this); }
};

class SingletonTest : public testing::EngineTest {};

TEST_F(SingletonTest, FirstInstanceIsPersistentAndADuplicateDestroysItsObject) {
  SceneManager::RegisterScene("Next", nullptr);
  auto first = GameObject::Create("first")->AddComponent<Keeper>();
  auto* dupObject = GameObject::Create("dup");
  // Awake runs inside AddComponent, and the duplicate's failed claim destroys its object there, so
  // this Ref turns invalid without a frame in between.
  Ref<GameObject> dup(dupObject);
  dupObject->AddComponent<Keeper>();
  EXPECT_EQ(Singleton<Keeper>::Get().get(), first.get());
  EXPECT_FALSE(dup.valid());
  EXPECT_TRUE(first->gameObject()->isPersistent());
  SceneManager::LoadScene("Next");
  Step();
  EXPECT_EQ(Singleton<Keeper>::Get().get(), first.get());
  Destroy(first->gameObject());
  Step();
  EXPECT_FALSE(Singleton<Keeper>::Get().valid());
}

struct Tally {
  int count = 0;
};

// No fixture: these run with no application at all.
TEST(SingletonWithoutApplication, SlotsAnswerEmptyAndStateIsProcessWide) {
  ASSERT_EQ(Application::Current(), nullptr);
  EXPECT_FALSE(Singleton<Keeper>::Get().valid());
  // Without an application there is no slot, so Claim returns before it looks at the pointer.
  EXPECT_FALSE(Singleton<Keeper>::Claim(nullptr));
  PerApplication<Tally>().count = 3;
  EXPECT_EQ(PerApplication<Tally>().count, 3);
  {
    Application app;
    EXPECT_EQ(PerApplication<Tally>().count, 0) << "an application has its own";
    PerApplication<Tally>().count = 7;
    EXPECT_EQ(&PerApplication<Tally>(), &app.Service<Tally>());
  }
  // The process-wide tally kept its 3 while the application counted to 7 in its own.
  EXPECT_EQ(PerApplication<Tally>().count, 3);
}

}  // namespace
}  // namespace engine
