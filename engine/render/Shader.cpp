/*
 * Keeps the table of shaders that can be looked up by name, and implements what a shader knows
 * about its own properties. The registry fills its built-in map when it is constructed, and
 * Register adds content shaders to a second map. Find searches the built-ins first and then the
 * registered ones, so a built-in name resolves to the built-in shader. Property lookups scan the
 * list given at construction. Changing a shader's name or its supported flag also advances the
 * shared material binding version.
 */
#include "engine/render/Shader.h"

#include <map>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/render/MaterialBindingVersion.h"
#include "engine/render/RenderState.h"
#include "engine/text/Text.h"

namespace engine {
namespace {

using P = ShaderProperty;
using T = ShaderPropertyType;

// An omitted component is 1, so Col("_Color") declares opaque white.
P Col(const char* n, float r = 1, float g = 1, float b = 1, float a = 1) { return {n, T::Color, {r, g, b, a}}; }
P Tex(const char* n) { return {n, T::Texture, {}}; }
// The number goes into x of the default value and the other components stay 0. Pass T::Range for a
// ranged number; the limits themselves are not recorded.
P Num(const char* n, float v, T t = T::Float) { return {n, t, {v, 0, 0, 0}}; }

// Two maps keep built-ins apart from content shaders, which lets Register refuse a built-in name
// with one lookup. std::less<> lets find take a string_view without building a temporary string.
struct ShaderRegistry {
  std::map<std::string, std::shared_ptr<Shader>, std::less<>> builtIn;
  std::map<std::string, std::shared_ptr<Shader>, std::less<>> registered;

  ShaderRegistry() {
    // std::move is only a cast here. The pointer is emptied inside the map's assignment, after
    // s->name() has supplied the key.
    auto add = [this](std::shared_ptr<Shader> s) { builtIn[s->name()] = std::move(s); };
    // List order is what FindPropertyIndex reports: _Color is 0, _MainTex is 1 and _Cutoff is 2.
    // Inserting an entry in the middle shifts the index of those after it.
    add(std::make_shared<Shader>(
        std::string(Shader::kStandardLit),
        std::vector<P>{Col("_Color"), Tex("_MainTex"), Num("_Cutoff", 0.5f, T::Range),
                       Num("_Glossiness", 0.5f, T::Range), Num("_GlossMapScale", 1.0f, T::Range),
                       Num("_Metallic", 0.0f, T::Range), Tex("_MetallicGlossMap"), Tex("_BumpMap"),
                       Num("_BumpScale", 1.0f), Tex("_OcclusionMap"), Num("_OcclusionStrength", 1.0f, T::Range),
                       Col("_EmissionColor", 0, 0, 0, 1), Tex("_EmissionMap"), Num("_Mode", 0.0f),
                       Num("_SrcBlend", 1.0f), Num("_DstBlend", 0.0f), Num("_ZWrite", 1.0f)}));
    // Declares both _BaseColor and _Color, and both _BaseMap and _MainTex. The last two arguments
    // make the _Base pair the main colour and texture, so the other pair is reached only by its
    // own names.
    add(std::make_shared<Shader>(std::string(Shader::kPipelineLit),
                                 std::vector<P>{Col("_BaseColor"),
                                                Tex("_BaseMap"),
                                                Col("_Color"),
                                                Tex("_MainTex"),
                                                Num("_Cutoff", 0.5f, T::Range),
                                                Num("_Smoothness", 0.5f, T::Range),
                                                Num("_Metallic", 0.0f, T::Range),
                                                Tex("_MetallicGlossMap"),
                                                Tex("_BumpMap"),
                                                Num("_BumpScale", 1.0f),
                                                Tex("_OcclusionMap"),
                                                Num("_OcclusionStrength", 1.0f, T::Range),
                                                Col("_EmissionColor", 0, 0, 0, 1),
                                                Tex("_EmissionMap"),
                                                Num("_Surface", 0.0f),
                                                Num("_Blend", 0.0f),
                                                Num("_AlphaClip", 0.0f),
                                                Num("_Cull", 2.0f),
                                                Num("_SrcBlend", 1.0f),
                                                Num("_DstBlend", 0.0f),
                                                Num("_ZWrite", 1.0f)},
                                 2000, "_BaseColor", "_BaseMap"));
    // Passes queue 3000 in place of the default 2000 and keeps the default main names, both of
    // which it declares.
    add(std::make_shared<Shader>(
        std::string(Shader::kParticleUnlit),
        std::vector<P>{Col("_Color"), Tex("_MainTex"), Num("_Cutoff", 0.5f, T::Range),
                       Col("_EmissionColor", 0, 0, 0, 1), Num("_SoftParticlesNearFadeDistance", 0),
                       Num("_SoftParticlesFarFadeDistance", 1)},
        3000));
    add(std::make_shared<Shader>(std::string(Shader::kMobileParticleAlphaBlended), std::vector<P>{Tex("_MainTex")},
                                 3000));
    add(std::make_shared<Shader>(std::string(Shader::kSpriteDefault),
                                 std::vector<P>{Tex("_MainTex"), Col("_Color"), Col("_RendererColor")}, 3000));
    // The constructor's default main names stay in force even where a shader lacks the property.
    // This one reports _MainTex as its main texture, yet FindProperty("_MainTex") gives null, and
    // the next one is the same for _Color.
    add(std::make_shared<Shader>(std::string(Shader::kUnlitColor), std::vector<P>{Col("_Color")}));
    add(std::make_shared<Shader>(std::string(Shader::kUnlitTexture), std::vector<P>{Tex("_MainTex")}));
    // The main colour is _Tint here, since this shader declares no _Color.
    add(std::make_shared<Shader>(std::string(Shader::kSkyboxPanoramic),
                                 std::vector<P>{Col("_Tint", 0.5f, 0.5f, 0.5f, 0.5f), Num("_Exposure", 1.0f, T::Range),
                                                Num("_Rotation", 0.0f, T::Range), Tex("_MainTex")},
                                 1000, "_Tint", "_MainTex"));
    add(std::make_shared<Shader>(
        std::string(Shader::kSkyboxProcedural),
        std::vector<P>{Num("_SunSize", 0.04f, T::Range), Num("_SunSizeConvergence", 5.0f, T::Range),
                       Num("_AtmosphereThickness", 1.0f, T::Range), Col("_SkyTint", 0.5f, 0.5f, 0.5f, 1),
                       Col("_GroundColor", 0.369f, 0.349f, 0.341f, 1), Num("_Exposure", 1.3f, T::Range)},
        1000, "_SkyTint", ""));
    // With no declared properties, FindProperty gives null for any name and GetPropertyCount is 0.
    add(std::make_shared<Shader>(std::string(Shader::kError), std::vector<P>{}, 2000, "", ""));
  }
};

// The built-ins are present as soon as the registry exists, because its constructor adds them.
ShaderRegistry& Registry() { return render_detail::State<ShaderRegistry>(); }

}  // namespace

// The main property names are stored as given, without checking that the list declares them.
Shader::Shader(std::string name, std::vector<ShaderProperty> properties, int renderQueue, std::string mainColor,
               std::string mainTexture)
    : Asset(std::move(name)),
      properties_(std::move(properties)),
      renderQueue_(renderQueue),
      mainColor_(std::move(mainColor)),
      mainTexture_(std::move(mainTexture)) {}

// Matching is exact, including case. A registered shader that has been destroyed counts as absent
// although its entry stays in the map; Register can put a new one under that name.
std::shared_ptr<Shader> Shader::Find(std::string_view name) {
  auto& r = Registry();
  if (auto it = r.builtIn.find(name); it != r.builtIn.end()) return it->second;
  if (auto it = r.registered.find(name); it != r.registered.end() && !it->second->IsDestroyed()) return it->second;
  return nullptr;
}

// A null shader is ignored. Replacing an entry affects later Find calls only; code already holding
// the old shader keeps it through its own shared_ptr.
void Shader::Register(std::shared_ptr<Shader> shader) {
  if (!shader) return;
  auto& r = Registry();
  // Without this check the shader would be stored but stay unreachable, because Find returns the
  // built-in of that name first.
  if (r.builtIn.count(shader->name())) {
    Log::Warning("Shader: '" + shader->name() + "' is a built-in shader and cannot be replaced");
    return;
  }
  r.registered[shader->name()] = std::move(shader);
}

std::shared_ptr<Shader> Shader::Load(std::string_view path) { return Resources::Load<Shader>(path); }

// Resolves from the built-in map, so a registered shader cannot take its place.
std::shared_ptr<Shader> Shader::errorShader() { return Find(kError); }

// The version advances on each call, even when v equals the current value.
void Shader::SetSupported(bool v) {
  supported_ = v;
  render_detail::AdvanceMaterialBindingVersion();
}

// The name decides what IsErrorShader answers, so a rename counts as a binding change just as
// SetSupported does.
void Shader::OnNameChanged(const std::string& oldName) {
  Asset::OnNameChanged(oldName);
  render_detail::AdvanceMaterialBindingVersion();
}

// Null gives false. This is looser than Find: a shader named "engine/internal error" passes here,
// while Find(kError) needs the exact spelling.
bool Shader::IsErrorShader(const Shader* shader) {
  return shader != nullptr && EqualsIgnoreCase(shader->name(), kError);
}

// Linear scan in which the first of two equal names wins. The result points into properties_, so
// it must not outlive the shader.
const ShaderProperty* Shader::FindProperty(std::string_view name) const {
  for (const auto& p : properties_)
    if (p.name == name) return &p;
  return nullptr;
}

int Shader::FindPropertyIndex(std::string_view name) const {
  for (std::size_t i = 0; i < properties_.size(); ++i)
    if (properties_[i].name == name) return static_cast<int>(i);
  return -1;
}

}  // namespace engine
