/*
 * Keeps the fitted definitions in four slot fields and folds them into combined factors. Access by
 * slot value goes through SlotField, while the stat getters pass a member pointer to Product or
 * Sum, which walk the same four fields. Nothing is cached, so a change shows at the next getter
 * call. A further slot would need a field, a case in SlotField and an entry in both loops.
 */
#include "player/WeaponAttachmentRuntime.h"

namespace Zor::Combat {

WeaponAttachmentRuntime::Definition* WeaponAttachmentRuntime::SlotField(AttachmentSlot slot) {
  switch (slot) {
    case AttachmentSlot::Optic:
      return &optic;
    case AttachmentSlot::Muzzle:
      return &muzzle;
    case AttachmentSlot::Magazine:
      return &magazine;
    case AttachmentSlot::Grip:
      return &grip;
  }
  // Reached only by a value cast from outside the enumerators; the callers turn this null into
  // false or an empty result.
  return nullptr;
}

bool WeaponAttachmentRuntime::Equip(Definition definition) {
  if (!definition) return false;
  Definition* field = SlotField(definition->slot);
  if (!field) return false;
  *field = std::move(definition);
  return true;
}

WeaponAttachmentRuntime::Definition WeaponAttachmentRuntime::Get(AttachmentSlot slot) const {
  // The cast lets this const getter share the lookup; the field is only read and copied.
  Definition* field = const_cast<WeaponAttachmentRuntime*>(this)->SlotField(slot);
  return field ? *field : nullptr;
}

WeaponAttachmentRuntime::Definition WeaponAttachmentRuntime::Unequip(AttachmentSlot slot) {
  Definition* field = SlotField(slot);
  if (!field) return nullptr;
  Definition removed = std::move(*field);
  field->reset();
  return removed;
}

// Starts from 1, so empty slots leave the result alone: a muzzle of 0.82 and a grip of 0.76 give
// about 0.623.
template <class F>
float WeaponAttachmentRuntime::Product(F member) const {
  float product = 1.0f;
  for (const Definition* d : {&optic, &muzzle, &magazine, &grip}) {
    if (*d) product *= (**d).*member;
  }
  return product;
}

// T cannot be deduced from the arguments, so callers name it; T{} makes the sum start at zero.
template <class T, class F>
T WeaponAttachmentRuntime::Sum(F member) const {
  T sum{};
  for (const Definition* d : {&optic, &muzzle, &magazine, &grip}) {
    if (*d) sum += (**d).*member;
  }
  return sum;
}

float WeaponAttachmentRuntime::VerticalRecoilMultiplier() const {
  return Product(&WeaponAttachmentDefinition::verticalRecoilMultiplier);
}
float WeaponAttachmentRuntime::HorizontalRecoilMultiplier() const {
  return Product(&WeaponAttachmentDefinition::horizontalRecoilMultiplier);
}
float WeaponAttachmentRuntime::SpreadMultiplier() const {
  return Product(&WeaponAttachmentDefinition::spreadMultiplier);
}
float WeaponAttachmentRuntime::ReloadMultiplier() const {
  return Product(&WeaponAttachmentDefinition::reloadMultiplier);
}
int WeaponAttachmentRuntime::ExtraMagazineCapacity() const {
  return Sum<int>(&WeaponAttachmentDefinition::extraMagazineCapacity);
}
float WeaponAttachmentRuntime::AdsFovOffset() const { return Sum<float>(&WeaponAttachmentDefinition::adsFovOffset); }

}  // namespace Zor::Combat
