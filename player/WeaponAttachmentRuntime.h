#pragma once
// WeaponAttachmentRuntime: the attachments fitted to one weapon, one per slot, and their combined effect. A plain
// record kept by value inside the weapon; the definitions it holds are shared and never changed.
#include <memory>

#include "player/AttachmentSlot.h"
#include "player/WeaponAttachmentDefinition.h"

namespace Zor::Combat {

class WeaponAttachmentRuntime {
 public:
  using Definition = std::shared_ptr<const WeaponAttachmentDefinition>;

  /// Puts the definition into the slot its `slot` names, replacing what was there; false (nothing changes) for none
  /// or a slot value outside 0 to 3. Does not check whether the weapon accepts the slot.
  bool Equip(Definition definition);
  /// The definition in the slot, or none (also for a value outside 0 to 3).
  Definition Get(AttachmentSlot slot) const;
  /// Empties the slot and returns what it held (none when empty or for a value outside 0 to 3).
  Definition Unequip(AttachmentSlot slot);

  /// Products of the fitted multipliers (an empty slot counts as 1).
  float VerticalRecoilMultiplier() const;
  float HorizontalRecoilMultiplier() const;
  float SpreadMultiplier() const;
  float ReloadMultiplier() const;
  /// Sums over the fitted attachments (an empty slot counts as 0).
  int ExtraMagazineCapacity() const;
  float AdsFovOffset() const;

  Definition optic;
  Definition muzzle;
  Definition magazine;
  Definition grip;

 private:
  Definition* SlotField(AttachmentSlot slot);
  template <class F>
  float Product(F member) const;
  template <class T, class F>
  T Sum(F member) const;
};

}  // namespace Zor::Combat
