#pragma once
// engine::Avatar: how an animator's rig maps to the humanoid bone set: whether it is humanoid and, per bone, the
// name of the transform under the animator that plays it (by default the bone's own name, e.g. "LeftHand").
// Avatars are assets held by shared ownership.
#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "engine/anim/HumanBodyBones.h"
#include "engine/core/Asset.h"

namespace engine {

class Avatar final : public Asset {
 public:
  /// `isHuman`: a humanoid rig; `isValid`: set up correctly (both true for CreateHumanoid).
  Avatar(std::string name, bool isHuman, bool isValid = true);
  /// A valid humanoid avatar with the default bone names.
  static std::shared_ptr<Avatar> CreateHumanoid(std::string name = "Humanoid");

  bool isHuman() const { return isHuman_; }
  bool isValid() const { return isValid_; }
  /// The transform name a bone maps to (empty: the rig has no such bone).
  const std::string& BoneName(HumanBodyBones bone) const;
  /// Maps a bone to another transform name (empty: the rig lacks the bone).
  void SetBoneName(HumanBodyBones bone, std::string transformName);
  std::string_view TypeName() const override { return "Avatar"; }

 private:
  bool isHuman_;
  bool isValid_;
  std::array<std::string, static_cast<int>(HumanBodyBones::LastBone)> bones_;
};

}  // namespace engine
