/*
 * Turns weapon events into effects and a decaying recoil. Awake finds the weapon and records the
 * rest pose, and enabling or disabling adds or removes the handlers. Each shot adds to two recoil
 * sums, which LateUpdate shrinks and lays over the rest pose.
 */
#include "presentation/characters/WeaponPresentation.h"

#include <cmath>

#include "engine/core/Random.h"
#include "player/HitscanWeapon.h"
#include "presentation/common/PresentationMath.h"

namespace Zor::Presentation {

void WeaponPresentation::Awake() {
  // Must be settled before OnEnable, because Subscribe does nothing without a weapon.
  if (!weapon) weapon = GetComponentInParent<Combat::HitscanWeapon>(true);
  if (recoilRoot) {
    baseLocalPosition_ = recoilRoot->localPosition();
    baseLocalRotation_ = recoilRoot->localRotation();
  }
}

void WeaponPresentation::OnEnable() { Subscribe(); }
void WeaponPresentation::OnDisable() { Unsubscribe(); }

void WeaponPresentation::Subscribe() {
  if (!weapon || subscribed_) return;
  // Keeps the weapon that holds the handlers, so Unsubscribe reaches it even if the weapon field
  // has changed since.
  subscribed_ = weapon;
  weapon->ShotFired.Add(this, &WeaponPresentation::OnShotFired);
  weapon->ReloadStarted.Add(this, &WeaponPresentation::OnReloadStarted);
}

void WeaponPresentation::Unsubscribe() {
  if (subscribed_) {
    subscribed_->ShotFired.Remove(this, &WeaponPresentation::OnShotFired);
    subscribed_->ReloadStarted.Remove(this, &WeaponPresentation::OnReloadStarted);
  }
  subscribed_.reset();
}

void WeaponPresentation::SetAim(bool aiming) {
  if (animator) animator->SetBool("Aim", aiming);
}

void WeaponPresentation::OnShotFired(engine::Vector3, engine::Vector3) {
  if (muzzleFlash) muzzleFlash->Play(true);
  if (shellEject) shellEject->Emit(1);
  if (shotAudio) shotAudio->Play();
  if (animator) animator->SetTrigger("Fire");
  recoilOffset_ += recoilPosition;
  // The absolute value keeps the range in order for a negative authored yaw; both 0.6 and -0.6
  // give -0.6 to 0.6 degrees.
  const float yaw = std::fabs(recoilEuler.y);
  recoilAngles_ += engine::Vector3(recoilEuler.x, engine::Random::Range(-yaw, yaw), recoilEuler.z);
}

void WeaponPresentation::OnReloadStarted() {
  if (animator) animator->SetTrigger("Reload");
}

void WeaponPresentation::LateUpdate() {
  // The sums shrink before they are applied: with a fraction of 0.25, an offset of -0.035 is shown
  // as -0.02625.
  const float c = SmoothingFraction(recoilReturn, engine::Time::deltaTime());
  recoilOffset_ -= recoilOffset_ * c;
  recoilAngles_ -= recoilAngles_ * c;
  if (recoilRoot) {
    recoilRoot->SetLocalPosition(baseLocalPosition_ + recoilOffset_);
    recoilRoot->SetLocalRotation(baseLocalRotation_ * engine::Quaternion::Euler(recoilAngles_));
  }
}

}  // namespace Zor::Presentation
