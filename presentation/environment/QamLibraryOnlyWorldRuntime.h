#pragma once
// Zor::Presentation::QamLibraryOnlyWorldRuntime: the library-model authority of the match scene. At every "Match"
// load it runs 12 passes, 0.12 s of real time apart: each switches off the older procedural visual components by their
// type names (their routines stopped) and places the 21 library models, fitted to a height and grounded, under
// "QAM_LIBRARY_WORLD". One persistent instance, "QAM_LibraryOnlyAuthority", made before the first scene loads.
#include <array>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"

namespace Zor::Presentation {

class QamLibraryOnlyWorldRuntime : public engine::Behaviour {
  ZOR_COMPONENT(QamLibraryOnlyWorldRuntime)
 public:
  /// One library model: its template, where its bounds' bottom centre stands, its height and its yaw in degrees.
  struct Placement {
    std::string_view Path;
    engine::Vector3 Pos;
    float Height = 0.0f;
    float Yaw = 0.0f;
  };

  static constexpr std::string_view RootName = "QAM_LIBRARY_WORLD";
  static constexpr int Passes = 12;
  static constexpr double PassIntervalSeconds = 0.12;
  static const std::array<Placement, 21> Items;
  /// The type names (without namespace) of the procedural visual components switched off, sorted.
  static const std::array<std::string_view, 28> ProceduralVisualTypes;

  /// Start-up hook (before the first scene): creates the persistent instance unless one exists.
  static void Bootstrap();
  static QamLibraryOnlyWorldRuntime* Instance();

  /// Whether components of this type name are switched off by the authority.
  static bool IsProceduralVisualType(std::string_view typeName);
  /// Every component of the scene (inactive included) of a listed type: routines stopped, switched off.
  static void StopProceduralVisuals();
  /// Finds or creates the root and places every missing "LIB_nn" whose template loads.
  static void EnsureLibraryWorld();
  /// Scales `root` uniformly to `targetHeight` (by its renderers' united world bounds) and puts the bottom centre of
  /// the bounds on `target`; without usable bounds only the pivot goes to `target`.
  static void FitAndGround(engine::GameObject* root, const engine::Vector3& target, float targetHeight);
  /// "LIB_" followed by the index with two digits.
  static std::string ChildName(int index);

  void OnDestroy() override;

 private:
  void OnSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode);
};

}  // namespace Zor::Presentation
