#pragma once
// WeaponPresentation: shot feedback of an authored weapon model: muzzle flash, one ejected shell, the shot sound and
// the animator's "Fire" trigger on each shot, "Reload" on a reload start, the bool "Aim" from the aim controller, and a
// springy recoil of a recoil node (kick and angles added per shot, returning to the rest pose). Only authored content
// places it. Scaled frame time.
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/render/ParticleSystem.h"
#include "player/HitscanWeapon.h"

namespace Zor::Presentation {

class WeaponPresentation : public engine::Behaviour {
  ZOR_COMPONENT(WeaponPresentation)
 public:
  /// Sets the animator's "Aim" (when there is an animator).
  void SetAim(bool aiming);
  const engine::Vector3& RecoilOffset() const { return recoilOffset_; }
  const engine::Vector3& RecoilAngles() const { return recoilAngles_; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

  // Authored.
  engine::Ref<Combat::HitscanWeapon> weapon;  ///< the first one on this object or above when not set
  engine::Ref<engine::ParticleSystem> muzzleFlash;
  engine::Ref<engine::ParticleSystem> shellEject;
  engine::Ref<engine::AudioSource> shotAudio;
  engine::Ref<engine::Animator> animator;
  engine::Ref<engine::Transform> recoilRoot;
  engine::Vector3 recoilPosition = engine::Vector3(0.0f, 0.0f, -0.035f);  ///< metres per shot
  engine::Vector3 recoilEuler = engine::Vector3(-2.2f, 0.6f, 0.0f);       ///< degrees per shot (y: random +-)
  float recoilReturn = 18.0f;                                             ///< 1/s; authored at least 1
  ZOR_FIELDS(weapon, muzzleFlash, shellEject, shotAudio, animator, recoilRoot, recoilPosition, recoilEuler,
             recoilReturn)

 private:
  void Subscribe();
  void Unsubscribe();
  void OnShotFired(engine::Vector3 origin, engine::Vector3 direction);
  void OnReloadStarted();

  engine::Ref<Combat::HitscanWeapon> subscribed_;
  engine::Vector3 baseLocalPosition_;
  engine::Quaternion baseLocalRotation_;
  engine::Vector3 recoilOffset_;
  engine::Vector3 recoilAngles_;
};

}  // namespace Zor::Presentation
