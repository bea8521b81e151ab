#pragma once
// QamWeaponFxRuntime: on every weapon. Builds its own muzzle and impact particle systems ("QAM_MuzzleFx",
// "QAM_ImpactFx", children of the weapon's object, reused when present) and a muzzle flash point light
// ("QAM_MuzzleLight"), and on each shot and impact of the weapon emits a small burst of explicitly placed particles;
// the light shines for `flashSeconds` of unscaled time after each shot. The systems never emit by themselves.
#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "player/HitscanWeapon.h"

namespace Zor::BattleRoyale {

class QamWeaponFxRuntime : public engine::Behaviour {
  ZOR_COMPONENT(QamWeaponFxRuntime)
  ZOR_DISALLOW_MULTIPLE()
 public:
  static constexpr std::string_view MuzzleFxName = "QAM_MuzzleFx";
  static constexpr std::string_view ImpactFxName = "QAM_ImpactFx";
  static constexpr std::string_view MuzzleLightName = "QAM_MuzzleLight";

  /// Serves `target` (the weapon on this object when null): builds missing effects and subscribes.
  void Configure(Combat::HitscanWeapon* target);

  int ShotFxCount() const { return shotFxCount_; }
  int ImpactFxCount() const { return impactFxCount_; }
  /// The light exists and is on.
  bool MuzzleLightActive() const;
  engine::ParticleSystem* MuzzleFx() const { return muzzleFx_.get(); }
  engine::ParticleSystem* ImpactFx() const { return impactFx_.get(); }
  engine::Light* MuzzleLight() const { return muzzleLight_.get(); }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  // Authored or bound by Configure.
  engine::Ref<Combat::HitscanWeapon> weapon;
  float flashSeconds = 0.045f;  ///< 0.01..0.12
  ZOR_FIELDS(weapon, flashSeconds)

 private:
  void BuildMissing();
  engine::ParticleSystem* BuildParticles(std::string_view name, float lifetime, float size, const engine::Color& color,
                                         int maxParticles);
  void Subscribe();
  void Unsubscribe();
  void OnShotFired(engine::Vector3 origin, engine::Vector3 direction);
  void OnImpact(engine::Vector3 point, engine::Vector3 normal);

  engine::Ref<engine::ParticleSystem> muzzleFx_;
  engine::Ref<engine::ParticleSystem> impactFx_;
  engine::Ref<engine::Light> muzzleLight_;
  double lightUntil_ = 0.0;
  engine::Ref<Combat::HitscanWeapon> subscribedWeapon_;
  int shotFxCount_ = 0;
  int impactFxCount_ = 0;
};

}  // namespace Zor::BattleRoyale
