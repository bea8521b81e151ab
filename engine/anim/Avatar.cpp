/*
 * Stores one transform name per bone in an array indexed by the enum value; a humanoid rig starts
 * with the default names, while any other starts with empty ones until they are set.
 */
#include "engine/anim/Avatar.h"

namespace engine {

Avatar::Avatar(std::string name, bool isHuman, bool isValid)
    : Asset(std::move(name)), isHuman_(isHuman), isValid_(isValid) {
  if (isHuman_)
    for (int i = 0; i < static_cast<int>(bones_.size()); ++i)
      bones_[i] = std::string(HumanBoneName(static_cast<HumanBodyBones>(i)));
}

std::shared_ptr<Avatar> Avatar::CreateHumanoid(std::string name) {
  return std::make_shared<Avatar>(std::move(name), true);
}

const std::string& Avatar::BoneName(HumanBodyBones bone) const {
  // Static because the caller gets a reference, which must outlive this call.
  static const std::string kNone;
  const int i = static_cast<int>(bone);
  if (i < 0 || i >= static_cast<int>(bones_.size())) return kNone;
  return bones_[i];
}

void Avatar::SetBoneName(HumanBodyBones bone, std::string transformName) {
  const int i = static_cast<int>(bone);
  if (i < 0 || i >= static_cast<int>(bones_.size())) return;
  bones_[i] = std::move(transformName);
}

}  // namespace engine
