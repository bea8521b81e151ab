/*
 * Fills the match scene with a fixed set of library models and silences the procedural visuals
 * they supersede. A scene load reaches OnSceneLoaded, which starts a timed series of passes; each
 * pass first purges, then places. Both halves can be repeated without harm: disabled components
 * stay disabled, and a model is skipped once a child with its name exists. Repetition is what
 * catches components that appear late and templates that were not loadable at first. The placement
 * table and the child names are tied together by index.
 */
#include "presentation/environment/QamLibraryOnlyWorldRuntime.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Resources.h"
#include "engine/core/Singleton.h"
#include "engine/math/Bounds.h"
#include "engine/render/Renderer.h"
#include "engine/text/Text.h"
#include "presentation/common/PresentationPasses.h"
#include "presentation/common/SceneService.h"
#include "presentation/environment/EnvironmentLayerTools.h"

namespace Zor::Presentation {

namespace {

// One NaN or infinite component is enough to reject the whole vector.
bool IsFinite(const engine::Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// Joins adjacent literals at compile time, so each Path views static storage and never dangles.
#define ZOR_LIB(path) "Models/QAM/" path
// A row's position is its identity: row 5 becomes "LIB_05". Paths could not serve as names, since
// the boulder and both trees appear twice. Inserting a row in the middle renames every later model
// and shifts the indices the tests rely on.
const std::array<QamLibraryOnlyWorldRuntime::Placement, 21> QamLibraryOnlyWorldRuntime::Items = {{
    {ZOR_LIB("External3D/Buildings/Industrial/building-a"), {-38, 0, -34}, 7.0f, 18.0f},
    {ZOR_LIB("External3D/Buildings/Industrial/building-f"), {-24, 0, -28}, 6.5f, -12.0f},
    {ZOR_LIB("External3D/Buildings/Industrial/building-l"), {32, 0, -34}, 7.0f, 8.0f},
    {ZOR_LIB("External3D/Buildings/Industrial/building-r"), {46, 0, -26}, 6.5f, -22.0f},
    {ZOR_LIB("External3D/Buildings/Suburban/building-type-a"), {-36, 0, 35}, 6.5f, -10.0f},
    {ZOR_LIB("External3D/Buildings/Suburban/building-type-d"), {-21, 0, 43}, 6.5f, 12.0f},
    {ZOR_LIB("External3D/Buildings/Suburban/building-type-j"), {31, 0, 37}, 6.5f, 16.0f},
    {ZOR_LIB("External3D/Buildings/Suburban/building-type-n"), {47, 0, 45}, 6.5f, -14.0f},
    {ZOR_LIB("External3D/Buildings/Industrial/water-tower"), {0, 0, 3}, 12.0f, 0.0f},
    {ZOR_LIB("External3D/Environment/wooden_military_crate/wooden_military_crate_1k"), {-8, 0, 9}, 1.1f, 25.0f},
    {ZOR_LIB("External3D/Environment/concrete_road_barrier/concrete_road_barrier_1k"), {10, 0, 7}, 1.1f, -18.0f},
    {ZOR_LIB("External3D/Environment/barrel_03/barrel_03_1k"), {6, 0, -11}, 1.0f, 10.0f},
    {ZOR_LIB("External3D/Environment/boulder_01/boulder_01_1k"), {-58, 0, 10}, 2.4f, 20.0f},
    {ZOR_LIB("External3D/Environment/boulder_01/boulder_01_1k"), {61, 0, 16}, 2.0f, -35.0f},
    {ZOR_LIB("External3D/Nature/quiver_tree_01/quiver_tree_01_1k"), {-62, 0, -50}, 7.5f, 0.0f},
    {ZOR_LIB("External3D/Nature/quiver_tree_01/quiver_tree_01_1k"), {58, 0, -55}, 7.0f, 40.0f},
    {ZOR_LIB("External3D/Nature/dead_tree_trunk/dead_tree_trunk_1k"), {-62, 0, 54}, 5.0f, -25.0f},
    {ZOR_LIB("External3D/Nature/dead_tree_trunk/dead_tree_trunk_1k"), {63, 0, 57}, 5.2f, 35.0f},
    {ZOR_LIB("MilitaryLibrary/t12-light-tank/vexel-ready"), {-54, 0, -8}, 2.6f, 24.0f},
    {ZOR_LIB("MilitaryLibrary/attack-helicopter/vexel-ready"), {55, 0, -11}, 4.0f, -35.0f},
    {ZOR_LIB("MilitaryLibrary/an2-military-airplane/vexel-ready"), {0, 0, -68}, 6.2f, 8.0f},
}};
#undef ZOR_LIB

// Sorted (ordinal) for the binary search of the purge.
const std::array<std::string_view, 28> QamLibraryOnlyWorldRuntime::ProceduralVisualTypes = {
    "AirstripRoadLink",
    "CindrelIslandPolish",
    "CindrelMissingPoiRuntime",
    "CopperPortPrototype",
    "DryfieldPrototype",
    "DryfieldRoadLinks",
    "LanternCoastRoadLink",
    "OldCrownDoorInstaller",
    "OldCrownInteriorPrototype",
    "QamBattlefieldAtmosphereRuntime",
    "QamExternal3DWorldRuntime",
    "QamMobileUiMaterialRuntime",
    "QamModernVisualOverhaul",
    "QamResidualProceduralVisualRuntime",
    "QamRuntimeEnvironmentV2",
    "QamRuntimeRoadSurfaceV2",
    "QuarryRoadLink",
    "RedlineAirstripPrototype",
    "SaltworksPrototype",
    "SaltworksRoadLink",
    "StarterOldCrownEnvironment",
    "StarterParachuteVisual",
    "StarterPlaneVisual",
    "StarterPoiRoadLink",
    "StarterProceduralCharacterVisual",
    "StarterProceduralVehicleVisual",
    "StarterProceduralWeaponVisual",
    "WhiteQuarryPrototype",
};

void QamLibraryOnlyWorldRuntime::Bootstrap() {
  InstallSceneService<QamLibraryOnlyWorldRuntime>("QAM_LibraryOnlyAuthority",
                                                  &QamLibraryOnlyWorldRuntime::OnSceneLoaded);
}

QamLibraryOnlyWorldRuntime* QamLibraryOnlyWorldRuntime::Instance() {
  return engine::Singleton<QamLibraryOnlyWorldRuntime>::Get().get();
}

// Takes the same handler that Bootstrap installed; the two must name the same method for the
// subscription to be undone.
void QamLibraryOnlyWorldRuntime::OnDestroy() { ReleaseSceneService(this, &QamLibraryOnlyWorldRuntime::OnSceneLoaded); }

void QamLibraryOnlyWorldRuntime::OnSceneLoaded(engine::Scene scene, engine::LoadSceneMode) {
  // Case is ignored, so "match" also qualifies. Other scenes return before any routine starts.
  if (!engine::EqualsIgnoreCase(scene.name(), "Match")) return;
  PassSchedule schedule;
  schedule.passes = Passes;
  schedule.intervalSeconds = PassIntervalSeconds;
  schedule.endAfterSceneLoad = true;
  // Purging comes first in each pass, so the old visuals are stopped before models are added. Both
  // calls are static and the lambda captures nothing, so it holds no pointer to this instance.
  StartCoroutine(RunPasses(schedule, [](int) {
    StopProceduralVisuals();
    EnsureLibraryWorld();
  }));
}

bool QamLibraryOnlyWorldRuntime::IsProceduralVisualType(std::string_view typeName) {
  // Exact and case-sensitive. The search relies on the table's sort order: a name added out of
  // place could be missed, or hide others.
  return std::binary_search(ProceduralVisualTypes.begin(), ProceduralVisualTypes.end(), typeName);
}

void QamLibraryOnlyWorldRuntime::StopProceduralVisuals() {
  // Inactive objects are included so that a listed component is already disabled if its object is
  // activated later.
  for (engine::Component* c : engine::FindObjectsOfType<engine::Component>(true)) {
    if (!IsProceduralVisualType(c->TypeName())) continue;
    c->StopAllCoroutines();
    // Only behaviours have the enabled switch; any other listed component would just lose its
    // routines.
    if (auto* behaviour = dynamic_cast<engine::Behaviour*>(c)) behaviour->SetEnabled(false);
  }
}

std::string QamLibraryOnlyWorldRuntime::ChildName(int index) { return EnvironmentLayerTools::Numbered("LIB_", index); }

void QamLibraryOnlyWorldRuntime::EnsureLibraryWorld() {
  engine::GameObject* root = engine::GameObject::Find(RootName);
  if (!root) root = engine::GameObject::Create(std::string(RootName));
  engine::Transform* parent = root->transform();
  for (int i = 0; i < static_cast<int>(Items.size()); ++i) {
    const Placement& item = Items[static_cast<std::size_t>(i)];
    const std::string name = ChildName(i);
    // This check keeps later passes from stacking copies. It looks at the name only, so whatever
    // already bears it is kept, model or not.
    if (EnvironmentLayerTools::DirectChild(parent, name)) continue;
    const engine::TemplateRef source = engine::Resources::LoadTemplate(item.Path);
    if (!source) continue;  // tried again on the next pass
    engine::GameObject* model = engine::Instantiate(source, parent);
    if (!model) continue;
    // The name is the mark the next pass looks for; without it a further copy would be added each
    // time.
    model->SetName(name);
    // Yaw and unit scale must be set before fitting, because the fit measures world bounds:
    // turning a box widens its bounds, and a leftover scale would distort the measured height.
    model->transform()->SetPositionAndRotation(engine::Vector3::zero(),
                                               engine::Quaternion::Euler(0.0f, item.Yaw, 0.0f));
    model->transform()->SetLocalScale(engine::Vector3::one());
    FitAndGround(model, item.Pos, item.Height);
    EnvironmentLayerTools::CastAndReceiveShadows(model);
  }
}

void QamLibraryOnlyWorldRuntime::FitAndGround(engine::GameObject* root, const engine::Vector3& target,
                                              float targetHeight) {
  if (!root) return;
  engine::Transform* t = root->transform();
  const auto before = EnvironmentLayerTools::UnitedBounds(root);
  const float height = before ? before->size().y : 0.0f;
  // Written as !(height > 0.001f) so that NaN is rejected too, and so that the division below
  // never sees a near-zero height.
  if (!before || !IsFinite(before->center) || !IsFinite(before->extents) || !(height > 0.001f) ||
      !std::isfinite(targetHeight)) {
    t->SetPosition(target);
    return;
  }
  // A 3 m model asked to be 7 m gets 2.33. A 0.1 m model asked to be 7 m would need 70, is held at
  // 40 and ends 4 m tall. The result replaces the root's scale instead of multiplying it, so the
  // height is met only if the root came in at scale 1.
  const float s = std::clamp(targetHeight / height, 0.02f, 40.0f);
  t->SetLocalScale(engine::Vector3(s, s, s));
  // Measured again because scaling works about the pivot and moves the bounds of a model that is
  // off-centre from it. The first measurement already showed that there are bounds to read.
  const engine::Bounds after = *EnvironmentLayerTools::UnitedBounds(root);
  const engine::Vector3 bottomCentre(after.center.x, after.min().y, after.center.z);
  // Shifts by the remaining offset, since the pivot need not be at the bottom: with the bottom
  // centre at (1, -2, 0) and the target (0, 0, 3), the root moves by (-1, 2, 3).
  t->SetPosition(t->position() + (target - bottomCentre));
}

}  // namespace Zor::Presentation
