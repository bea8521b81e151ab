/*
 * Checks materials from three sides: the values they store, how renderers share or instantiate
 * them, and how shaders are found. The tests set properties on a material and read them back,
 * often under a name the shader does not declare, to keep stored values apart from declared ones.
 * Sharing is checked by comparing pointers, since an instance and its source can hold equal
 * values. The last test covers the shader registry, which materials rely on for defaults and main
 * property names.
 */
#include "engine/render/Material.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Resources.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

class MaterialTest : public testing::EngineTest {};

TEST_F(MaterialTest, PropertiesRoundTripAndHasPropertyFollowsTheShader) {
  auto m = std::make_shared<Material>(Shader::Find(Shader::kStandardLit), "Crate");
  EXPECT_TRUE(m->HasProperty("_Color"));
  EXPECT_TRUE(m->HasProperty("_Glossiness"));
  EXPECT_FALSE(m->HasProperty("_BaseColor")) << "the standard shader has no pipeline colour";
  EXPECT_FALSE(m->HasProperty("_color")) << "names are case-sensitive";

  EXPECT_EQ(m->GetColor("_Color"), Color::white()) << "unset reads the shader's default";
  EXPECT_FLOAT_EQ(m->GetFloat("_Glossiness"), 0.5f);
  // With neither a stored value nor a declared property, the read ends at zero instead of failing.
  EXPECT_FLOAT_EQ(m->GetFloat("_NoSuchThing"), 0.0f);

  m->SetColor("_Color", Color(0.2f, 0.4f, 0.6f, 0.8f));
  m->SetFloat("_Metallic", 0.75f);
  m->SetInt("_Mode", 3);
  // This name is not declared by the shader; the value must still be stored and read back, while
  // HasProperty stays false.
  m->SetVector("_Custom", Vector4(1, 2, 3, 4));
  auto tex = std::make_shared<Texture2D>(4, 4);
  m->SetTexture("_MainTex", tex);
  m->SetTextureScale("_MainTex", {2, 3});
  m->SetTextureOffset("_MainTex", {0.5f, 0.25f});

  EXPECT_EQ(m->GetColor("_Color"), Color(0.2f, 0.4f, 0.6f, 0.8f));
  EXPECT_EQ(m->color(), Color(0.2f, 0.4f, 0.6f, 0.8f)) << "color() is the main colour";
  EXPECT_FLOAT_EQ(m->GetFloat("_Metallic"), 0.75f);
  EXPECT_EQ(m->GetInt("_Mode"), 3);
  EXPECT_EQ(m->GetVector("_Custom"), Vector4(1, 2, 3, 4));
  EXPECT_FALSE(m->HasProperty("_Custom")) << "a stored value does not declare a property";
  EXPECT_EQ(m->GetTexture("_MainTex"), tex);
  EXPECT_EQ(m->mainTexture(), tex);
  EXPECT_EQ(m->mainTextureScale(), Vector2(2, 3));
  EXPECT_EQ(m->mainTextureOffset(), Vector2(0.5f, 0.25f));
  // No slot exists for this name, so the scale is the neutral 1, 1 and not zero, which would
  // collapse the texture coordinates.
  EXPECT_EQ(m->GetTextureScale("_BumpMap"), Vector2(1, 1));
}

TEST_F(MaterialTest, MainColourAndTextureFollowTheShadersNames) {
  auto lit = std::make_shared<Material>(Shader::Find(Shader::kPipelineLit));
  // This shader names "_BaseColor" as its main colour, so SetColor without a name must write there
  // and leave "_Color" at its default.
  lit->SetColor(Color::red());
  EXPECT_EQ(lit->GetColor("_BaseColor"), Color::red());
  EXPECT_EQ(lit->GetColor("_Color"), Color::white()) << "only the main colour changed";

  // Without a shader the main colour falls back to "_Color" and the queue to 2000, and values can
  // still be stored.
  auto none = std::make_shared<Material>(nullptr);
  EXPECT_FALSE(none->HasProperty("_Color"));
  none->SetColor(Color::green());
  EXPECT_EQ(none->GetColor("_Color"), Color::green());
  EXPECT_EQ(none->renderQueue(), 2000);
}

TEST_F(MaterialTest, QueueKeywordsFlagsAndCopies) {
  auto m = std::make_shared<Material>(Shader::Find(Shader::kSpriteDefault), "Line");
  EXPECT_EQ(m->renderQueue(), 3000) << "the shader's queue";
  m->SetRenderQueue(1000);
  EXPECT_EQ(m->renderQueue(), 1000);
  m->EnableKeyword("_EMISSION");
  m->EnableKeyword("_ALPHATEST_ON");
  m->DisableKeyword("_ALPHATEST_ON");
  // Disabling a keyword that was never enabled must do nothing.
  m->DisableKeyword("_NEVER_SET");
  EXPECT_TRUE(m->IsKeywordEnabled("_EMISSION"));
  EXPECT_EQ(m->shaderKeywords(), std::vector<std::string>{"_EMISSION"});
  m->SetHideFlags(HideFlags::DontSave);
  m->SetFloat("_X", 2.0f);

  auto copy = Material::CopyOf(*m);
  EXPECT_NE(copy, m);
  EXPECT_EQ(copy->name(), "Line");
  EXPECT_EQ(copy->shader(), m->shader());
  EXPECT_EQ(copy->renderQueue(), 1000);
  EXPECT_TRUE(copy->IsKeywordEnabled("_EMISSION"));
  // DontSave was set but DontSaveInBuild is asked for: the first includes the second, and the copy
  // must keep it.
  EXPECT_TRUE(HasHideFlag(copy->hideFlags(), HideFlags::DontSaveInBuild));
  copy->SetFloat("_X", 5.0f);
  EXPECT_FLOAT_EQ(m->GetFloat("_X"), 2.0f) << "a copy is independent";
  // Going back to -1 drops the explicit 1000 and uncovers the sprite shader's own queue of 3000.
  m->SetRenderQueue(-1);
  EXPECT_EQ(m->renderQueue(), 3000);
}

TEST_F(MaterialTest, RenderersShareMaterialsUntilAnInstanceIsAskedFor) {
  auto shared = std::make_shared<Material>(Shader::Find(Shader::kStandardLit), "Wall");
  GameObject* a = GameObject::Create("A");
  GameObject* b = GameObject::Create("B");
  MeshRenderer* ra = a->AddComponent<MeshRenderer>();
  MeshRenderer* rb = b->AddComponent<MeshRenderer>();
  ra->SetSharedMaterial(shared);
  rb->SetSharedMaterial(shared);

  // Asking for material() replaces the shared material in this renderer's slot with a copy; the
  // other renderer keeps the original, so the red set below must not reach it.
  auto inst = ra->material();
  EXPECT_NE(inst, shared);
  EXPECT_EQ(inst->name(), "Wall (Instance)");
  EXPECT_EQ(ra->sharedMaterial(), inst) << "the instance takes the slot";
  EXPECT_EQ(ra->material(), inst) << "asked again: the same instance";
  EXPECT_TRUE(ra->IsInstance(0));
  inst->SetColor(Color::red());
  EXPECT_EQ(shared->color(), Color::white());
  EXPECT_EQ(rb->sharedMaterial(), shared);

  // The same material fills two slots, with an empty slot between them. Instances are made per
  // slot, so slots 0 and 2 end up with different copies, and the empty one stays null.
  rb->SetSharedMaterials({shared, nullptr, shared});
  auto all = rb->materials();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_NE(all[0], shared);
  EXPECT_EQ(all[1], nullptr);
  EXPECT_NE(all[2], all[0]);

  GameObject* clone = Instantiate(a);
  auto* rc = clone->GetComponent<MeshRenderer>();
  EXPECT_EQ(rc->sharedMaterial(), inst) << "a clone shares the source's material";
  // The clone points at the same instance, but its slot is not marked as an instance of its own.
  EXPECT_FALSE(rc->IsInstance(0));
}

TEST_F(MaterialTest, ShaderLookupByNameAndPath) {
  const std::string_view builtIns[] = {
      Shader::kStandardLit,     Shader::kPipelineLit, Shader::kParticleUnlit, Shader::kMobileParticleAlphaBlended,
      Shader::kSpriteDefault,   Shader::kUnlitColor,  Shader::kUnlitTexture,  Shader::kSkyboxPanoramic,
      Shader::kSkyboxProcedural};
  for (auto name : builtIns) {
    auto s = Shader::Find(name);
    ASSERT_NE(s, nullptr) << name;
    EXPECT_EQ(s->name(), name);
    EXPECT_TRUE(s->isSupported());
    // Pointer equality matters here: a second lookup must give the same object, not an equal new
    // one.
    EXPECT_EQ(Shader::Find(name), s) << "one shader per name";
    EXPECT_FALSE(Shader::IsErrorShader(s.get()));
  }
  EXPECT_EQ(Shader::Find("Zor/MobileSafeLit"), nullptr) << "unknown names give null";
  EXPECT_EQ(Shader::Find(""), nullptr);

  auto custom = std::make_shared<Shader>(
      "Project/Lit", std::vector<ShaderProperty>{{"_Tint", ShaderPropertyType::Color, {1, 0, 0, 1}}});
  Shader::Register(custom);
  EXPECT_EQ(Shader::Find("Project/Lit"), custom);
  // Nothing is set on this temporary material, so the red comes from the default declared with the
  // property.
  EXPECT_EQ(Material(custom).GetColor("_Tint"), Color::red());

  // The replacement declares no properties, so if it were accepted the "_Color" lookup below would
  // find nothing.
  Shader::Register(std::make_shared<Shader>(std::string(Shader::kStandardLit), std::vector<ShaderProperty>{}));
  EXPECT_TRUE(log().Contains("cannot be replaced"));
  EXPECT_TRUE(Shader::Find(Shader::kStandardLit)->FindProperty("_Color")) << "built-ins stay";

  EXPECT_EQ(Shader::Load("Shaders/Missing"), nullptr);
  // Load goes by asset path and Find by shader name; the two strings differ here, so neither
  // lookup can stand in for the other.
  Resources::RegisterAsset("Shaders/ProjectLit", custom);
  EXPECT_EQ(Shader::Load("Shaders/ProjectLit"), custom);

  auto err = Shader::errorShader();
  ASSERT_NE(err, nullptr);
  EXPECT_TRUE(Shader::IsErrorShader(err.get()));
  // This shader is built directly and never registered, so it can be recognised by its name alone.
  Shader upper("ENGINE/INTERNAL ERROR", {});
  EXPECT_TRUE(Shader::IsErrorShader(&upper)) << "recognised by name ignoring case";
  EXPECT_FALSE(Shader::IsErrorShader(nullptr));
}

}  // namespace
}  // namespace engine
