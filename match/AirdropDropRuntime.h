#pragma once
// AirdropDropRuntime: one supply crate: its crate and canopy visuals, the descent under the canopy, the landing on
// the ground below, the red signal smoke and three rare pickups beside it. At most one per object. Main thread only.
#include <string_view>

#include "engine/core/Engine.h"

namespace Zor::BattleRoyale {

class AirdropDropRuntime : public engine::Behaviour {
  ZOR_COMPONENT(AirdropDropRuntime)
  ZOR_DISALLOW_MULTIPLE()
 public:
  static constexpr std::string_view CrateModelResource =
      "External3D/MobileEnvironment/wooden_military_crate/wooden_military_crate_mobile";
  static constexpr std::string_view ParachuteResource = "Models/QAM/Production/qam_parachute";
  static constexpr std::string_view CrateVisualName = "QAM_AirdropMilitaryCrate";
  static constexpr std::string_view ParachuteVisualName = "QAM_AirdropParachute";

  int DropIndex() const { return dropIndex; }
  bool IsLanded() const { return landed; }
  bool LootSpawned() const { return lootSpawned; }
  bool HasCrateVisual() const { return crateVisual.valid(); }
  bool HasParachuteVisual() const { return parachuteVisual.valid(); }
  /// The height the crate comes to rest at.
  float LandingY() const { return landingY; }
  /// The canopy object, or null.
  engine::GameObject* ParachuteVisual() const { return parachuteVisual.get(); }

  /// dropIndex = max(0, index); makes sure the visuals exist, resolves the landing height, lands at once when asked.
  void Configure(int index, bool instantLanded);

  void Awake() override;
  void OnEnable() override;
  void Update() override;

  // Authored values.
  float descentSpeed = 16.0f;        ///< m/s; at least 4
  float groundClearance = 0.55f;     ///< m; editor minimum 0.1
  float signalSmokeSeconds = 45.0f;  ///< s; editor minimum 5

  ZOR_FIELDS(descentSpeed, groundClearance, signalSmokeSeconds, dropIndex, parachuteVisual, crateVisual)

 private:
  void EnsureVisuals();
  void ResolveLanding();
  void Land();
  void SpawnRareLoot();

  int dropIndex = 0;
  float landingY = 0.0f;
  bool landingResolved = false;
  bool landed = false;
  bool lootSpawned = false;
  engine::Ref<engine::GameObject> parachuteVisual;
  engine::Ref<engine::GameObject> crateVisual;
};

}  // namespace Zor::BattleRoyale
