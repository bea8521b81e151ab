/*
 * Exercises line renderers together with trails, sprites, text meshes and LOD groups. Each test
 * builds its objects through GameObject::Create and AddComponent, then reads results back from the
 * components. The trail test also advances engine time with Step and RunFor, because its points
 * come and go as frames pass. Expected numbers follow from the sizes and positions set just before
 * them.
 */
#include "engine/render/LineRenderer.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Instantiate.h"
#include "engine/render/DefaultMaterials.h"
#include "engine/render/LODGroup.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderPrimitives.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextMesh.h"
#include "engine/render/TrailRenderer.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

class LineRendererTest : public testing::EngineTest {};

TEST_F(LineRendererTest, PositionsWidthsAndBounds) {
  GameObject* go = GameObject::Create("Ring");
  // The object sits away from the origin so that the two bounds checks below can tell world space
  // from local space.
  go->transform()->SetPosition({50, 0, 0});
  LineRenderer* line = go->AddComponent<LineRenderer>();
  EXPECT_EQ(line->sharedMaterial(), DefaultMaterials::line());
  line->SetPositionCount(3);
  line->SetPosition(0, {0, 0, 0});
  line->SetPosition(1, {10, 0, 0});
  line->SetPosition(2, {10, 0, 4});
  // With three points the last valid index is 2, so this write must be dropped with a warning and
  // leave the list as it was.
  line->SetPosition(3, {1, 1, 1});
  EXPECT_TRUE(log().Contains("position index 3 is outside", LogType::Warning));
  line->SetStartWidth(0.5f);
  line->SetEndWidth(0.1f);
  line->SetWidthMultiplier(2.0f);
  // Halfway between 0.5 and 0.1 is 0.3, and the multiplier of 2 makes it 0.6.
  EXPECT_FLOAT_EQ(line->WidthAt(0.5f), 0.6f);
  line->SetNumCornerVertices(2);
  line->SetNumCapVertices(200);
  EXPECT_EQ(line->numCapVertices(), 90);
  EXPECT_EQ(line->GetPosition(7), Vector3::zero());

  Bounds b = line->bounds();
  EXPECT_EQ(b.min(), Vector3(-0.5f, -0.5f, -0.5f)) << "world space ignores the object, grown by half the width";
  EXPECT_EQ(b.max(), Vector3(10.5f, 0.5f, 4.5f));
  line->SetUseWorldSpace(false);
  // The points span x from 0 to 10, so their centre is 5, and the object's x of 50 moves it to 55.
  EXPECT_EQ(line->bounds().center.x, 55.0f) << "local points follow the object";
}

TEST_F(LineRendererTest, TrailsFollowTheObjectAndForgetOldPoints) {
  GameObject* go = GameObject::Create("Bullet");
  TrailRenderer* trail = go->AddComponent<TrailRenderer>();
  trail->SetTime(0.25f);
  trail->SetMinVertexDistance(0.5f);
  for (int i = 0; i < 10; ++i) {
    // Each step moves one unit, more than the minimum vertex distance of 0.5, so every frame can
    // leave a point.
    go->transform()->SetPosition({static_cast<float>(i), 0, 0});
    Step(0.05f);
  }
  // A life of 0.25 s at 0.05 s per step covers five steps; the range of 5 to 6 leaves room for a
  // point right at the age limit.
  EXPECT_GE(trail->positionCount(), 5);
  EXPECT_LE(trail->positionCount(), 6) << "only the last quarter second";
  EXPECT_EQ(trail->GetPosition(trail->positionCount() - 1), Vector3(9, 0, 0));
  Step(0.05f);
  const int still = trail->positionCount();
  Step(0.05f);
  // The count may drop as old points expire, but it must not grow while the object stands still.
  EXPECT_LT(trail->positionCount(), still + 1) << "no point added without moving";

  trail->SetEmitting(false);
  trail->SetAutodestruct(true);
  // The Ref is taken before the run because the raw pointer can't be used to ask whether the
  // object still exists.
  Ref<GameObject> object(go);
  // Half a second is twice the trail's life, enough for the remaining points to expire once
  // emission is off.
  RunFor(0.5, 0.05f);
  EXPECT_FALSE(object.valid()) << "an empty autodestructing trail takes its object";
}

TEST_F(LineRendererTest, SpriteTextAndLodGroupsHoldTheirData) {
  GameObject* go = GameObject::Create("Sign");
  SpriteRenderer* sr = go->AddComponent<SpriteRenderer>();
  EXPECT_EQ(sr->sharedMaterial(), DefaultMaterials::sprite());
  auto tex = std::make_shared<Texture2D>(100, 50);
  sr->SetSprite(Sprite::Create(tex, Rect(0, 0, 100, 50)));
  // 100 by 50 pixels come out as 1 by 0.5 units, so the default scale is 100 pixels per unit.
  EXPECT_EQ(sr->bounds().size(), Vector3(1, 0.5f, 0));

  GameObject* label = GameObject::Create("Label");
  TextMesh* text = label->AddComponent<TextMesh>();
  ASSERT_NE(label->GetComponent<MeshRenderer>(), nullptr) << "drawn by its mesh renderer";
  text->SetText("Zone closing");
  text->SetAnchor(TextAnchor::MiddleCenter);
  text->SetFontSize(-3);
  EXPECT_EQ(text->fontSize(), 0);
  EXPECT_EQ(text->text(), "Zone closing");

  GameObject* tree = GameObject::Create("Tree");
  GameObject* near = GameObject::Create("Near", tree->transform());
  GameObject* far = GameObject::Create("Far", tree->transform());
  far->transform()->SetLocalPosition({0, 3, 0});
  MeshRenderer* r0 = RenderPrimitives::AddRenderer(near, PrimitiveType::Cube);
  MeshRenderer* r1 = RenderPrimitives::AddRenderer(far, PrimitiveType::Cube);
  LODGroup* lod = tree->AddComponent<LODGroup>();
  // The second threshold is deliberately higher than the first; it is expected to be lowered to
  // 0.6.
  lod->SetLODs({LOD(0.6f, {r0}), LOD(0.8f, {r1})});
  EXPECT_FLOAT_EQ(lod->GetLODs()[1].screenRelativeTransitionHeight, 0.6f) << "thresholds fall";
  lod->RecalculateBounds();
  // Unit cubes at heights 0 and 3 span y from -0.5 to 3.5, which gives a size of 4 and a centre at
  // 1.5.
  EXPECT_NEAR(lod->size(), 4.0f, 1e-4f);
  EXPECT_EQ(lod->localReferencePoint(), Vector3(0, 1.5f, 0));

  GameObject* copy = Instantiate(tree);
  auto* copiedLod = copy->GetComponent<LODGroup>();
  ASSERT_EQ(copiedLod->lodCount(), 2);
  Renderer* copiedNear = copiedLod->GetLODs()[0].renderers[0].get();
  ASSERT_NE(copiedNear, nullptr);
  EXPECT_NE(copiedNear, r0) << "references into the copy are remapped";
  // The remapped renderer must belong to the child under the copied root, not just differ from the
  // original.
  EXPECT_EQ(copiedNear->gameObject()->transform()->parent(), copy->transform());
}

}  // namespace
}  // namespace engine
