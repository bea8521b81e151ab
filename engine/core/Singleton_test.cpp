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

}  // namespace
}  // namespace engine
