#include "presentation/characters/MissingLookupMemo.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/testing/EngineTest.h"

namespace Zor::Presentation {
namespace {

class Marker : public engine::Behaviour {
  ZOR_COMPONENT(Marker)
};

class Bystander : public engine::Behaviour {
  ZOR_COMPONENT(Bystander)
};

/// Looks a marker up in the parents as the characters' drivers do: again only while none is held.
struct Lookup {
  engine::Ref<Marker> found;
  MissingLookupMemo memo;
  bool useMemo = false;

  Marker* Get(engine::Transform* from) {
    if (useMemo && !memo.Stale(from, found ? 0u : 1u)) return found.get();
    if (!found) found = from->GetComponentInParent<Marker>(true);
    if (useMemo) memo.Remember(from, found ? 0u : 1u);
    return found.get();
  }
};

class MissingLookupMemoTest : public engine::testing::EngineTest {};

TEST_F(MissingLookupMemoTest, RememberedLookupsFindWhatPlainLookupsFindUnderRandomChanges) {
  std::mt19937 rng(11);
  std::vector<engine::GameObject*> objects;
  for (int i = 0; i < 12; ++i) {
    engine::Transform* parent = objects.empty() || i % 4 == 0 ? nullptr : objects[rng() % objects.size()]->transform();
    objects.push_back(engine::GameObject::Create("Node", parent));
  }
  std::vector<Lookup> plain(objects.size());
  std::vector<Lookup> memo(objects.size());
  for (Lookup& l : memo) l.useMemo = true;
  const auto live = [&]() -> engine::GameObject* {
    for (int tries = 0; tries < 20; ++tries) {
      engine::GameObject* go = objects[rng() % objects.size()];
      if (go && !go->IsDestroyed()) return go;
    }
    return nullptr;
  };
  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE(step);
    engine::GameObject* go = live();
    if (!go) break;
    switch (rng() % 8) {
      case 0:
        go->AddComponent<Marker>();
        break;
      case 1:
        go->AddComponent<Bystander>();
        break;
      case 2:
        if (auto* m = go->GetComponent<Marker>()) engine::Destroy(m);
        break;
      case 3:
        if (auto* m = go->GetComponent<Marker>()) engine::DestroyImmediate(m);
        break;
      case 4: {
        engine::GameObject* other = live();
        if (other && !other->transform()->IsChildOf(go->transform())) go->transform()->SetParent(other->transform());
        break;
      }
      case 5:
        go->transform()->SetParent(nullptr);
        break;
      case 6:
        objects.push_back(engine::GameObject::Create("Node", go->transform()));
        plain.emplace_back();
        memo.emplace_back().useMemo = true;
        break;
      default:
        Step();
        break;
    }
    for (std::size_t i = 0; i < objects.size(); ++i) {
      if (objects[i]->IsDestroyed()) continue;
      EXPECT_EQ(memo[i].Get(objects[i]->transform()), plain[i].Get(objects[i]->transform())) << "object " << i;
    }
  }
}

}  // namespace
}  // namespace Zor::Presentation
