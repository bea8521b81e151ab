#pragma once
// Fixture characters for the character presentation's tests and benchmarks: a gameplay root with a match
// participant, vitals, inventory and (optionally) the motor, knock state, throwables and vehicle input; a visual root
// "QAM_PRODUCTION_CHARACTER" holding a humanoid bone tree (default humanoid bone names) and an animator; and a primary
// rifle and a secondary SMG whose objects each carry a production model "QAM_PRODUCTION_WEAPON" (a box of the given
// length along z). Needs a main camera (the weapons' aim camera).
#include <string>

#include "engine/anim/Animator.h"
#include "engine/anim/Avatar.h"
#include "engine/core/Engine.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PrimitiveType.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderPrimitives.h"
#include "match/MatchParticipant.h"
#include "match/MatchSceneAssembler.h"
#include "player/HitscanWeapon.h"
#include "player/PlayerInventory.h"
#include "player/PlayerKnockState.h"
#include "player/StarterVehicleInput.h"
#include "player/ThirdPersonMotor.h"
#include "player/ThrowableController.h"
#include "presentation/characters/RigSearch.h"

namespace Zor::Presentation::Testing {

struct CharacterOptions {
  bool local = false;                                   ///< the local player (else a bot)
  bool animator = true;                                 ///< an animator on the visual root
  bool humanoid = true;                                 ///< with a valid humanoid avatar
  bool upperChest = true;                               ///< the rig has an "UpperChest" bone
  bool gameplay = true;                                 ///< motor, knock state, throwables, vehicle input
  bool weapons = true;                                  ///< the two starter weapons with their models
  std::string markerName = "QAM_PRODUCTION_CHARACTER";  ///< the visual root's name
  float rifleLength = 0.8f;                             ///< metres of the rifle model's box
};

struct FixtureCharacter {
  engine::GameObject* root = nullptr;
  BattleRoyale::MatchParticipant* participant = nullptr;
  Inventory::PlayerInventory* inventory = nullptr;
  engine::Transform* visual = nullptr;
  engine::Animator* animator = nullptr;
  Combat::HitscanWeapon* primary = nullptr;
  Combat::HitscanWeapon* secondary = nullptr;
  /// The rig's bone of that name (ignoring case), or null.
  engine::Transform* Bone(std::string_view name) const { return FindFirstNamed(visual, {name}); }
};

/// A camera tagged "MainCamera" (the weapons aim with it).
inline engine::Camera* EnsureMainCamera() {
  if (engine::Camera* main = engine::Camera::main()) return main;
  auto* go = engine::GameObject::Create("Main Camera");
  go->SetTag("MainCamera");
  go->transform()->SetPosition({0.0f, 1.6f, -4.0f});
  return go->AddComponent<engine::Camera>().get();
}

/// A bone under `parent` at a local offset.
inline engine::Transform* AddBone(engine::Transform* parent, const char* name, const engine::Vector3& offset) {
  auto* bone = engine::GameObject::Create(name, parent)->transform();
  bone->SetLocalPosition(offset);
  return bone;
}

/// The humanoid bone tree under `visual` (Hips at 1 m); with `upperChest` the arms hang under "UpperChest".
inline void BuildHumanoidRig(engine::Transform* visual, bool upperChest = true) {
  engine::Transform* hips = AddBone(visual, "Hips", {0.0f, 1.0f, 0.0f});
  engine::Transform* spine = AddBone(hips, "Spine", {0.0f, 0.12f, 0.0f});
  engine::Transform* chest = AddBone(spine, "Chest", {0.0f, 0.15f, 0.0f});
  engine::Transform* top = upperChest ? AddBone(chest, "UpperChest", {0.0f, 0.12f, 0.0f}) : chest;
  AddBone(AddBone(top, "Neck", {0.0f, 0.12f, 0.0f}), "Head", {0.0f, 0.1f, 0.0f});
  for (int side = 0; side < 2; ++side) {
    const float s = side == 0 ? -1.0f : 1.0f;
    const char* l = side == 0 ? "Left" : "Right";
    engine::Transform* shoulder = AddBone(top, (std::string(l) + "Shoulder").c_str(), {0.08f * s, 0.08f, 0.0f});
    engine::Transform* upper = AddBone(shoulder, (std::string(l) + "UpperArm").c_str(), {0.1f * s, 0.0f, 0.0f});
    engine::Transform* lower = AddBone(upper, (std::string(l) + "LowerArm").c_str(), {0.26f * s, 0.0f, 0.0f});
    AddBone(lower, (std::string(l) + "Hand").c_str(), {0.24f * s, 0.0f, 0.0f});
    engine::Transform* thigh = AddBone(hips, (std::string(l) + "UpperLeg").c_str(), {0.1f * s, -0.05f, 0.0f});
    engine::Transform* shin = AddBone(thigh, (std::string(l) + "LowerLeg").c_str(), {0.0f, -0.42f, 0.0f});
    AddBone(shin, (std::string(l) + "Foot").c_str(), {0.0f, -0.42f, 0.05f});
  }
}

/// A visual root named `options.markerName` under `root` with the humanoid rig and (per the options) an animator.
inline engine::Transform* AddProductionVisual(engine::GameObject* root, const CharacterOptions& options,
                                              engine::Animator** animator = nullptr) {
  engine::Transform* visual = engine::GameObject::Create(options.markerName, root->transform())->transform();
  BuildHumanoidRig(visual, options.upperChest);
  if (options.animator) {
    engine::Animator* a = visual->gameObject()->AddComponent<engine::Animator>().get();
    if (options.humanoid) a->SetAvatar(engine::Avatar::CreateHumanoid());
    if (animator) *animator = a;
  }
  return visual;
}

/// A production model of `length` m along z (a box renderer) as the weapon object's child "QAM_PRODUCTION_WEAPON".
inline engine::Transform* AddWeaponModel(Combat::HitscanWeapon* weapon, float length) {
  auto* model = engine::GameObject::Create("QAM_PRODUCTION_WEAPON", weapon->transform());
  auto* box = engine::GameObject::Create("Body", model->transform());
  box->transform()->SetLocalScale({0.06f, 0.14f, length});
  engine::RenderPrimitives::AddRenderer(box, engine::PrimitiveType::Cube);
  return model->transform();
}

/// A fixture character at `position`.
inline FixtureCharacter MakeFixtureCharacter(const std::string& name, const engine::Vector3& position,
                                             const CharacterOptions& options = {}) {
  FixtureCharacter c;
  c.root = engine::GameObject::Create(name);
  c.root->transform()->SetPosition(position);
  if (options.gameplay) {
    auto controller = c.root->AddComponent<engine::CharacterController>();
    controller->SetHeight(2.0f);
    controller->SetCenter({0.0f, 1.0f, 0.0f});
  }
  c.participant = c.root->AddComponent<BattleRoyale::MatchParticipant>().get();
  if (options.local) {
    c.participant->ConfigureAsLocalPlayer(name);
  } else {
    c.participant->ConfigureAsBot(name);
  }
  c.inventory = c.root->AddComponent<Inventory::PlayerInventory>().get();
  if (options.gameplay) {
    c.root->AddComponent<Player::ThirdPersonMotor>();
    c.root->AddComponent<Player::PlayerKnockState>();
    c.root->AddComponent<Combat::ThrowableController>();
    c.root->AddComponent<Vehicles::StarterVehicleInput>();
  }
  c.visual = AddProductionVisual(c.root, options, &c.animator);
  if (options.weapons) {
    engine::Camera* camera = EnsureMainCamera();
    using Assembler = BattleRoyale::MatchSceneAssembler;
    c.primary = Assembler::CreateRuntimeWeapon(c.root->transform(), c.inventory, camera,
                                               Assembler::BuildPrimaryConfig(0), "Rifle", {0.4f, 1.25f, 0.4f});
    c.secondary = Assembler::CreateRuntimeWeapon(c.root->transform(), c.inventory, camera,
                                                 Assembler::BuildSecondaryConfig(), "Smg", {0.38f, 1.18f, 0.34f});
    AddWeaponModel(c.primary, options.rifleLength);
    AddWeaponModel(c.secondary, 0.55f);
    c.inventory->ConfigureStarterLoadout(c.primary, c.secondary, 90, 128, 2);
  }
  return c;
}

}  // namespace Zor::Presentation::Testing
