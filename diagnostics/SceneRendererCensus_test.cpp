/*
 * Checks the census in two ways: a long random run compares its kept answers with fresh counts,
 * and a small fixed scene compares them with numbers worked out by hand. Both use one census
 * object throughout, since the risk lies in an answer kept after something it depends on has
 * changed. The random run changes renderers, hierarchy, materials and shaders, asks after each
 * change, and also counts how often harmless changes leave the binding version alone.
 */
#include "diagnostics/SceneRendererCensus.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/Material.h"
#include "engine/render/MaterialBindingVersion.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystemRenderer.h"
#include "engine/render/Shader.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/testing/EngineTest.h"

namespace Zor::Diagnostics {
namespace {

class SceneRendererCensusTest : public engine::testing::EngineTest {};

// A census taken between random changes to the renderers, their objects, materials and shaders gives what a fresh
// count gives, and keeps its answer across changes that cannot move it.
TEST_F(SceneRendererCensusTest, KeptCountsAgreeWithAFreshCountUnderRandomChanges) {
  std::mt19937 random(2034);
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  // Only entries 3 and 4, made for this test, are renamed or switched between supported and
  // unsupported below.
  std::vector<std::shared_ptr<engine::Shader>> shaders = {
      engine::Shader::Find(engine::Shader::kStandardLit), engine::Shader::errorShader(), nullptr,
      std::make_shared<engine::Shader>("Test/Plain", std::vector<engine::ShaderProperty>{}),
      std::make_shared<engine::Shader>("Test/Other", std::vector<engine::ShaderProperty>{})};
  std::vector<std::shared_ptr<engine::Material>> materials = {nullptr};
  for (int i = 0; i < 8; ++i) materials.push_back(std::make_shared<engine::Material>(shaders[i % shaders.size()]));
  std::vector<engine::GameObject*> objects;
  std::vector<engine::Ref<engine::Renderer>> renderers;
  const auto live = [&]() -> engine::GameObject* {
    return objects.empty() ? nullptr : objects[pick(objects.size())];
  };
  // These references turn empty when their renderer is destroyed, so the list cleans itself before
  // each pick. The plain pointers in objects can't do that and are removed by hand.
  const auto liveRenderer = [&]() -> engine::Renderer* {
    std::erase_if(renderers, [](const engine::Ref<engine::Renderer>& r) { return !r; });
    return renderers.empty() ? nullptr : renderers[pick(renderers.size())].get();
  };
  const auto addRenderer = [&] {
    // About a third of the objects go below another one, so that deactivating, destroying or
    // moving a parent also affects renderers further down.
    engine::GameObject* parent = pick(3) == 0 ? live() : nullptr;
    auto* go = engine::GameObject::Create("R", parent ? parent->transform() : nullptr);
    engine::Ref<engine::Renderer> renderer;
    switch (pick(4)) {
      case 0: renderer = go->AddComponent<engine::SpriteRenderer>(); break;
      case 1: renderer = go->AddComponent<engine::ParticleSystemRenderer>(); break;
      default: renderer = go->AddComponent<engine::MeshRenderer>(); break;
    }
    std::vector<std::shared_ptr<engine::Material>> slots(pick(3));
    for (auto& slot : slots) slot = materials[pick(materials.size())];
    // Otherwise the renderer keeps the slots it was created with, so those are covered too.
    if (pick(2) == 0) renderer->SetSharedMaterials(slots);
    objects.push_back(go);
    renderers.push_back(renderer);
  };
  for (int i = 0; i < 20; ++i) addRenderer();
  SceneRendererCensus census;
  int kept = 0;
  for (int step = 0; step < 500; ++step) {
    SCOPED_TRACE(step);
    // Both picks are used again after the switch, so a case that destroys one of them must set it
    // to null.
    engine::GameObject* go = live();
    engine::Renderer* renderer = liveRenderer();
    // Values 12 and 13 both add a renderer, which makes up for the ones destroyed.
    switch (pick(14)) {
      case 0: materials[1 + pick(materials.size() - 1)]->SetShader(shaders[pick(shaders.size())]); break;
      case 1: shaders[3 + pick(2)]->SetSupported(pick(2) == 0); break;
      // The name alone can decide whether a shader counts as the error shader, so renaming must
      // make a kept answer invalid.
      case 2: shaders[3 + pick(2)]->SetName(pick(2) ? "engine/internal error" : "Test/Plain"); break;
      case 3: if (go) go->SetActive(pick(2) == 0); break;
      case 4:
        if (go) {
          // Its subtree goes with it, freed at once or at the frame's end: forget it first.
          const engine::Transform* top = go->transform();
          // This reads the transform of each listed object, so it must run while the whole subtree
          // still exists.
          std::erase_if(objects, [top](engine::GameObject* g) { return g->transform()->IsChildOf(top); });
          pick(2) ? engine::Destroy(go) : engine::DestroyImmediate(go);
          go = nullptr;
          // The picked renderer may have been in the destroyed subtree.
          renderer = nullptr;
        }
        break;
      case 5:
        if (renderer) pick(2) ? engine::Destroy(renderer) : engine::DestroyImmediate(renderer);
        renderer = nullptr;
        break;
      case 6: if (renderer) renderer->SetEnabled(!renderer->enabled()); break;
      case 7: if (renderer) renderer->SetSharedMaterial(materials[pick(materials.size())]); break;
      case 8: if (renderer) renderer->material(); break;  // the first slot becomes the renderer's own copy
      case 9: {
        engine::GameObject* to = live();
        // The test before the move prevents an object from being placed below its own descendant,
        // which would close a loop.
        if (go && to && !to->transform()->IsChildOf(go->transform())) go->transform()->SetParent(to->transform());
        break;
      }
      case 10: if (go) go->transform()->SetPosition({static_cast<float>(step), 0, 0}); break;
      case 11: Step(); break;
      default: addRenderer(); break;
    }
    // Starting and ending with true means that the answer kept from the step before meets the new
    // change in the same mode. The false in between forces a recount, since an answer holds for
    // one mode only. Each second Take asks again with nothing changed.
    for (const bool checked : {true, false, true}) {
      const SceneRendererCensus::Counts fresh = SceneRendererCensus::Count(checked);
      ASSERT_EQ(census.Take(checked), fresh) << (checked ? "with materials" : "renderers only");
      ASSERT_EQ(census.Take(checked), fresh) << "asked again unchanged";
    }
    if (pick(2) == 0) {
      // Moving objects and changing material values move neither version: the census keeps its answer.
      const std::uint64_t before = engine::MaterialBindingVersion();
      if (go) go->transform()->SetPosition({0, static_cast<float>(step), 0});
      if (renderer && renderer->sharedMaterial()) renderer->sharedMaterial()->SetFloat("_Glossiness", 0.5f);
      // Adds 1 when the version stayed the same. Without this tally the run could pass although
      // the census never had a reason to keep its answer.
      kept += before == engine::MaterialBindingVersion();
      ASSERT_EQ(census.Take(true), SceneRendererCensus::Count(true));
    }
  }
  EXPECT_GT(kept, 100);
}

// The plain count: active renderers over every loaded scene, and for each renderer other than sprites and particles
// every material slot with no material, no shader, or an unsupported or error shader.
TEST_F(SceneRendererCensusTest, CountsActiveRenderersAndUnsafeSlots) {
  auto broken = std::make_shared<engine::Material>(engine::Shader::errorShader());
  auto fine = std::make_shared<engine::Material>(engine::Shader::Find(engine::Shader::kStandardLit));
  auto unsupported = std::make_shared<engine::Shader>("Test/Unsupported", std::vector<engine::ShaderProperty>{});
  unsupported->SetSupported(false);
  // Four of the five slots are unsafe, all but the first. Flag and Smoke count as renderers but
  // their slots are not checked, and the inactive Hidden counts for nothing, which gives 3 and 4.
  engine::GameObject::Create("Wall")->AddComponent<engine::MeshRenderer>()->SetSharedMaterials(
      {fine, broken, nullptr, std::make_shared<engine::Material>(nullptr), std::make_shared<engine::Material>(unsupported)});
  engine::GameObject::Create("Flag")->AddComponent<engine::SpriteRenderer>()->SetSharedMaterials({nullptr});
  engine::GameObject::Create("Smoke")->AddComponent<engine::ParticleSystemRenderer>()->SetSharedMaterials({broken});
  auto* hidden = engine::GameObject::Create("Hidden");
  hidden->AddComponent<engine::MeshRenderer>()->SetSharedMaterials({broken});
  hidden->SetActive(false);
  SceneRendererCensus census;
  EXPECT_EQ(census.Take(true), (SceneRendererCensus::Counts{3, 4}));
  EXPECT_EQ(census.Take(false), (SceneRendererCensus::Counts{3, 0}));
  hidden->SetActive(true);
  EXPECT_EQ(census.Take(true), (SceneRendererCensus::Counts{4, 5}));
  // No renderer or slot is touched here; the change reaches the count only through the shader that
  // the material shares, and takes it from 5 to 4.
  unsupported->SetSupported(true);
  EXPECT_EQ(census.Take(true), (SceneRendererCensus::Counts{4, 4}));
}

}  // namespace
}  // namespace Zor::Diagnostics
