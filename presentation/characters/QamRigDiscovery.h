#pragma once
// QamRigDiscovery: the rule both procedural rig pose services use to find characters that have no working animation
// state machine, and the bone names they look for. A character root is a transform of the active scene (inactive ones
// included) whose name contains "QAM" and "Character" (ignoring case), that has no working animator (none on it or
// below, or the first one is switched off, has no controller, or lacks a valid humanoid avatar) and that has a
// "Hips" bone. Bones are searched once, at registration, in hierarchy order.
#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Ref.h"
#include "engine/math/Quaternion.h"

namespace engine {
class Transform;
}

namespace Zor::BattleRoyale {

class QamRigDiscovery {
 public:
  /// The bone names of the rigs, in no order of preference (hierarchy order decides).
  static constexpr std::array<std::string_view, 3> LeftUpperArm = {"LeftUpperArm", "upper_arm.L", "UpperArm_L"};
  static constexpr std::array<std::string_view, 3> RightUpperArm = {"RightUpperArm", "upper_arm.R", "UpperArm_R"};
  static constexpr std::array<std::string_view, 3> LeftLowerArm = {"LeftLowerArm", "forearm.L", "LowerArm_L"};
  static constexpr std::array<std::string_view, 3> RightLowerArm = {"RightLowerArm", "forearm.R", "LowerArm_R"};
  static constexpr std::array<std::string_view, 3> LeftUpperLeg = {"LeftUpperLeg", "thigh.L", "UpperLeg_L"};
  static constexpr std::array<std::string_view, 3> RightUpperLeg = {"RightUpperLeg", "thigh.R", "UpperLeg_R"};
  static constexpr std::array<std::string_view, 3> LeftLowerLeg = {"LeftLowerLeg", "shin.L", "LowerLeg_L"};
  static constexpr std::array<std::string_view, 3> RightLowerLeg = {"RightLowerLeg", "shin.R", "LowerLeg_R"};

  /// The name contains "QAM" and "Character", ignoring (ASCII) case.
  static bool IsCandidateName(std::string_view name);
  /// The first animator on the root or below (inactive included) is switched on, has a controller and a valid
  /// humanoid avatar.
  static bool HasWorkingAnimator(const engine::Transform* root);
  /// The first animator found under one root and what it was found from.
  struct AnimatorMemo {
    engine::Ref<engine::Animator> animator;
    bool found = false;
    bool known = false;
    const engine::Transform* root = nullptr;  // the root looked under, and its subtree stamp then
    std::uint64_t subtreeStamp = 0;
  };
  /// HasWorkingAnimator(root), the first animator looked up again only once a component was attached under the root
  /// or its subtree changed shape, the one found was destroyed, the root is another or is being destroyed.
  static bool HasWorkingAnimator(const engine::Transform* root, AnimatorMemo& memo);
  /// True when a transform under `root` (itself and inactive ones included) has a name containing "Rifle", "SMG" or
  /// "Weapon", ignoring case.
  static bool HasWeaponVisual(const engine::Transform* root);
  /// HasWeaponVisual's last answer for one root and what it was worked out from.
  struct WeaponVisualMemo {
    const engine::Transform* root = nullptr;
    std::uint64_t hierarchyVersion = 0;
    std::uint64_t renameVersion = 0;
    bool known = false;
    bool answer = false;
  };
  /// HasWeaponVisual(root), looked up again only when `memo` is for another root or a transform has gained, lost or
  /// reordered a child, or an object has been renamed, since it was filled.
  static bool HasWeaponVisual(const engine::Transform* root, WeaponVisualMemo& memo);
  /// The live transforms of the active scene (inactive included) whose name passes IsCandidateName, in creation
  /// order. The list changes only when another scene is active or the engine's listing version moved (an object
  /// created or moved between scenes) since the last call, so a root renamed into a character name in a later frame
  /// is found once the scene next gains an object; then one pass over the scene's objects builds it again, or, when
  /// no object the last pass saw was renamed or moved between scenes meanwhile, a pass over the objects created
  /// since.
  static const std::vector<engine::Transform*>& CandidateRoots();
  /// What the last passes over CandidateRoots() knew of the root at one place of the list: kept while the same root
  /// (by instance id) stands there.
  struct CandidateSlot {
    std::int64_t id = 0;
    bool registered = false;  // the caller's rigs hold it (they only grow until cleared with the slots)
    AnimatorMemo animatorCheck;
  };
  /// One pass over CandidateRoots() with `slots` kept by place: `tryRegister(root)` is called for each root not yet
  /// registered whose animator does not work, and a root it registers (returns true for) is not offered again while it
  /// keeps its place. `isRegistered(id)` is asked when another root takes a place.
  static void OfferUnregisteredCandidates(std::vector<CandidateSlot>& slots,
                                          const std::function<bool(std::int64_t)>& isRegistered,
                                          const std::function<bool(engine::Transform*)>& tryRegister);
  /// Eases a bone's local rotation towards `target` by spherical interpolation with the fraction dt x rate (reaching
  /// it at 1 or more); nothing for a missing bone.
  static void Ease(engine::Transform* bone, const engine::Quaternion& target, float fraction);
  /// The same towards local Euler angles in degrees (z, then x, then y).
  static void EaseEuler(engine::Transform* bone, float x, float y, float z, float fraction);
  /// The active scene's name equals "Match" ignoring case.
  static bool InMatchScene();

  /// Case-insensitive search of an ASCII needle given in lower case.
  static bool ContainsAsciiLower(std::string_view haystack, std::string_view lowerNeedle);

  QamRigDiscovery() = delete;
};

}  // namespace Zor::BattleRoyale
