/*
 * Turns a bone value into its name by using the value as an index into a constant table, so there
 * is no search or allocation and the returned view stays valid for the whole program.
 */
#include "engine/anim/HumanBodyBones.h"

#include <array>

namespace engine {

std::string_view HumanBoneName(HumanBodyBones bone) {
  // The order must match the enum values: LeftHand is 17, so its name sits at index 17, and
  // UpperChest closes the table at 54.
  static constexpr std::array<std::string_view, 55> kNames = {
      "Hips",
      "LeftUpperLeg",
      "RightUpperLeg",
      "LeftLowerLeg",
      "RightLowerLeg",
      "LeftFoot",
      "RightFoot",
      "Spine",
      "Chest",
      "Neck",
      "Head",
      "LeftShoulder",
      "RightShoulder",
      "LeftUpperArm",
      "RightUpperArm",
      "LeftLowerArm",
      "RightLowerArm",
      "LeftHand",
      "RightHand",
      "LeftToes",
      "RightToes",
      "LeftEye",
      "RightEye",
      "Jaw",
      "LeftThumbProximal",
      "LeftThumbIntermediate",
      "LeftThumbDistal",
      "LeftIndexProximal",
      "LeftIndexIntermediate",
      "LeftIndexDistal",
      "LeftMiddleProximal",
      "LeftMiddleIntermediate",
      "LeftMiddleDistal",
      "LeftRingProximal",
      "LeftRingIntermediate",
      "LeftRingDistal",
      "LeftLittleProximal",
      "LeftLittleIntermediate",
      "LeftLittleDistal",
      "RightThumbProximal",
      "RightThumbIntermediate",
      "RightThumbDistal",
      "RightIndexProximal",
      "RightIndexIntermediate",
      "RightIndexDistal",
      "RightMiddleProximal",
      "RightMiddleIntermediate",
      "RightMiddleDistal",
      "RightRingProximal",
      "RightRingIntermediate",
      "RightRingDistal",
      "RightLittleProximal",
      "RightLittleIntermediate",
      "RightLittleDistal",
      "UpperChest",
  };
  const int i = static_cast<int>(bone);
  // A cast can put any integer into the enum, so both ends are checked; LastBone is 55, the
  // table's size, and is turned away here.
  if (i < 0 || i >= static_cast<int>(kNames.size())) return {};
  return kNames[i];
}

}  // namespace engine
