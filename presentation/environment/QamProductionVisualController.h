#pragma once
// Zor::Presentation::QamProductionVisualController: puts production models, loaded by resource path, onto the match's
// actors: the legacy renderers of an actor are switched off and one direct child with a fixed name holds the model
// (characters, parachutes, drop planes, vehicles and weapons, which also get their hand follower and effects). Its
// first pass also accepts the match environment root and hides the legacy world when that root is acceptable. One
// persistent instance, "QAM_ProductionVisualController", runs 32 passes 0.25 s apart after each "Match" load.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"
#include "player/WeaponConfig.h"
#include "world/LegacyWorldRoots.h"

namespace engine {
class Renderer;
}
namespace Zor::Vehicles {
class SimpleVehicleController;
}
namespace Zor::BattleRoyale {
class MatchParticipant;
}

namespace Zor::Presentation {

class QamProductionVisualController : public engine::Behaviour {
  ZOR_COMPONENT(QamProductionVisualController)
 public:
  static constexpr std::string_view ProductionRoot = "QAM_PRODUCTION_";
  static constexpr std::string_view ProductionBasePath = "Models/QAM/Production/";
  static constexpr std::string_view RiflePath = "Models/QAM/Production/qam_assault_rifle";
  static constexpr std::string_view SmgPath = "Models/QAM/Production/qam_smg";
  static constexpr std::string_view ScarlPath = "Models/QAM/Production/qam_weapon_scarl";
  static constexpr std::string_view Ak74Path = "Models/QAM/Production/qam_weapon_ak74";
  static constexpr std::string_view Mp5Path = "Models/QAM/Production/qam_weapon_mp5";
  static constexpr std::string_view M24Path = "Models/QAM/Production/qam_weapon_m24";
  static constexpr std::string_view AwmPath = "Models/QAM/Production/qam_weapon_awm";
  static constexpr std::string_view PlanePath = "Models/QAM/Production/qam_transport_plane";
  static constexpr std::string_view ParachutePath = "Models/QAM/Production/qam_parachute";
  static constexpr std::string_view VehiclePath = "QAM/Vehicles/T12Driveable";
  static constexpr std::string_view EnvironmentV2Path = "QAM/Environment/VorudodoBattlefield";

  static constexpr std::string_view CharacterMarker = "QAM_PRODUCTION_CHARACTER";
  static constexpr std::string_view ParachuteMarker = "QAM_PRODUCTION_PARACHUTE";
  static constexpr std::string_view PlaneMarker = "QAM_PRODUCTION_PLANE";
  static constexpr std::string_view VehicleMarker = "QAM_PRODUCTION_VEHICLE";
  static constexpr std::string_view WeaponMarker = "QAM_PRODUCTION_WEAPON";
  static constexpr std::string_view EnvironmentName = "QAM_PRODUCTION_ENVIRONMENT";
  static constexpr std::string_view AuthoredEnvironmentName = "QAM_PRODUCTION_ENVIRONMENT_V2";

  static constexpr engine::Vector3 CharacterScale{1.0f, 1.0f, 1.0f};
  static constexpr engine::Vector3 PlaneScale{1.0f, 1.0f, 1.0f};
  static constexpr engine::Vector3 VehicleScale{1.0f, 1.0f, 1.0f};
  static constexpr engine::Vector3 WeaponScale{0.3f, 0.3f, 0.3f};
  static constexpr engine::Vector3 ParachuteScale{0.95f, 0.95f, 0.95f};

  static constexpr float MinEnvironmentHorizontal = 150.0f;
  static constexpr float MaxEnvironmentHorizontal = 205.0f;
  static constexpr float MaxEnvironmentHeight = 40.0f;
  static constexpr int PassCount = 32;
  static constexpr float PassInterval = 0.25f;

  /// The legacy world's roots, hidden while an acceptable environment is in place.
  static constexpr const auto& LegacyWorldRoots = World::LegacyWorldRoots::Names;

  /// Roots of the replacement objects: the rebuilt road surfaces, and the prefix of every imported-model replacement.
  static constexpr std::string_view RoadSurfacesName = "QAM_V2_ROAD_SURFACES";
  static constexpr std::string_view ExternalPrefix = "QAM_EXT_";

  /// What decides whether a placeholder named like this is replaced (see ExternalReplacementFor).
  struct ExternalReplacementRule {
    bool always = false;            ///< roof placeholders: always replaced
    bool byRoadSurfaces = false;    ///< main roads: replaced while "QAM_V2_ROAD_SURFACES" exists
    std::string replacementName;    ///< replaced while an object of this name exists (empty: never)
  };

  /// Start-up hook: creates the persistent instance unless one exists and starts its passes.
  static void Bootstrap();
  /// The running service, or null.
  static QamProductionVisualController* Instance();

  /// One pass: the environment, then every active participant, drop plane, vehicle and weapon.
  static void Apply();
  /// Dresses a vehicle with the production vehicle model; nothing for none.
  static void ApplyVehicleVisual(Vehicles::SimpleVehicleController* vehicle);
  /// The common model swap: hides the owner's legacy renderers (effects excepted) and keeps exactly one child
  /// `markerName` holding the model loaded from `path` at `scale` (a character model keeps its scale). A missing
  /// vehicle model is logged.
  static void ApplyProductionModel(engine::GameObject* owner, std::string_view path, std::string_view markerName,
                                   const engine::Vector3& scale);
  /// The weapon model path for a configuration's class (the assault rifle for none, Shotgun, Pistol and others).
  static std::string_view ResolveWeaponVisualPath(const Combat::WeaponConfig* config);
  /// The character index 1..6 from the lobby's selected character id ("soldier_02" without a lobby state).
  static int SelectedCharacterIndex();
  /// The same for an id: 1 for a blank id or one not starting with "soldier_", else its number (0 unparsable)
  /// clamped to 1..6.
  static int CharacterIndexForId(std::string_view characterId);
  /// 1 + (hash of the display name, or of the instance id when blank) mod 6.
  static int BotCharacterIndex(const BattleRoyale::MatchParticipant& participant);
  /// The character model path for an index: "Models/QAM/Production/qam_character_NN".
  static std::string CharacterPath(int index);
  static void ApplyCharacter(BattleRoyale::MatchParticipant& participant);
  static void ApplyParachute(BattleRoyale::MatchParticipant& participant);

  /// Whether an acceptable environment root is in place (instantiating the template when none is).
  static bool EnsureEnvironmentV2();
  /// Whether the united bounds of every renderer under `root` are finite, 150..205 m wide or deep and <= 40 m high.
  static bool EnvironmentBoundsAreSane(engine::GameObject* root);
  /// The legacy roots' non-production renderers on or off; the safety ground's always off.
  static void SetLegacyWorldVisible(bool visible);
  /// Every renderer under `root` (inactive included) that is not a production renderer goes off.
  static void HideLegacyRenderers(engine::GameObject* root);
  /// True when the object or an ancestor is named with the prefix "QAM_PRODUCTION_".
  static bool IsProductionRenderer(const engine::Transform* transform);
  /// Every renderer under `root` (inactive included): off when named "QAM_HIDDEN_UNTEXTURED_...", off when enabling
  /// and replaced by an imported model, else `enabled`.
  static void SetProductionRenderers(engine::GameObject* root, bool enabled);
  /// Every renderer under `root` (inactive included) casts and receives shadows.
  static void EnsureUsableMaterials(engine::GameObject* root);
  /// One renderer's state as SetProductionRenderers sets it.
  static void SetProductionRenderer(engine::Renderer* r, bool enabled);
  /// For a production model's renderers: each casts and receives shadows and takes its enabled production state.
  static void PrepareModelRenderers(const std::vector<engine::Renderer*>& renderers);
  /// Whether an imported model or the road surfaces stand in for a placeholder named `name` (active objects looked up
  /// by exact name).
  static bool HasExternalReplacement(std::string_view name);
  /// The rule for a name: main roads by the road surfaces; "BUILDING_x" by "QAM_EXT_BUILDING_BUILDING_x";
  /// "TREE_TRUNK_x" and "TREE_CROWN_x" by "QAM_EXT_TREE_x"; "ROOF_..." always; "ROCK_", "COVER_", "CENTRAL_COVER_"
  /// names and "LANDMARK_TOWER" by "QAM_EXT_" + the name; anything else never.
  static ExternalReplacementRule ExternalReplacementFor(std::string_view name);

  void OnDestroy() override;

  int passesRun = 0;  ///< passes run since the application started (all routines)

  ZOR_FIELDS(passesRun)

 private:
  void OnSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode);
  engine::Routine Passes();
};

}  // namespace Zor::Presentation
