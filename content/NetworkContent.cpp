/*
 * Registers the resources behind networked players and adds the match scene's relay objects.
 * RegisterNetworkContent hands builder functions to engine::Resources under fixed paths: two trial
 * arena materials, the combat animation controller and the remote player template. The template
 * and the controller meet later, when the remote animation driver loads the controller into the
 * template's bare animator. AddMatchNetworkObjects instead creates its objects at once and loads
 * the starter cosmetic catalog on the spot, so the content behind that path has to be registered
 * before it is called.
 */
#include "content/NetworkContent.h"

#include <string>
#include <vector>

#include "backend/SupabaseCosmeticsClient.h"
#include "content/CharacterContent.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PrimitiveType.h"
#include "engine/render/Material.h"
#include "engine/render/RenderPrimitives.h"
#include "engine/render/Shader.h"
#include "networking/CloudflareWebSocketTransport.h"
#include "networking/MatchNetworkRuntimeInstaller.h"
#include "networking/NetworkAppearanceSync.h"
#include "networking/RemotePlayerAnimationDriver.h"
#include "networking/RemotePlayerProxy.h"
#include "presentation/characters/CosmeticCatalog.h"

namespace Zor::Content {

std::shared_ptr<engine::AnimatorController> BuildRemoteCombatController() {
  engine::AnimatorLayerDefinition base;
  base.name = "Base Layer";
  // Held states loop; the one-off states play once (each as long as the driver holds it).
  base.states = {{"Locomotion", 1.0f, 1.0f, true}, {"AimLocomotion", 1.0f, 1.0f, true}, {"Crouch", 1.0f, 1.0f, true},
                 {"AimCrouch", 1.0f, 1.0f, true},  {"Prone", 1.2f, 1.0f, true},         {"JumpStart", 0.2f, 1.0f, false},
                 {"JumpLoop", 0.6f, 1.0f, true},   {"JumpLand", 0.28f, 1.0f, false},    {"Shoot", 0.2f, 1.0f, false},
                 {"Hit", 0.22f, 1.0f, false},      {"Revived", 0.55f, 1.0f, false},     {"Reload", 1.65f, 1.0f, true},
                 {"Heal", 1.0f, 1.0f, true},       {"Driving", 1.0f, 1.0f, true},       {"Downed", 1.0f, 1.0f, true},
                 {"Death", 1.0f, 1.0f, false}};
  // The definition has no transitions, so something outside the controller has to choose the
  // state. "Speed" is the one parameter and starts at 0.
  return std::make_shared<engine::AnimatorController>(
      "QAM_Character_Combat_Optimized", std::vector<engine::AnimatorLayerDefinition>{base},
      std::vector<engine::AnimatorControllerParameter>{engine::AnimatorControllerParameter::Float("Speed", 0.0f)});
}

void RegisterNetworkContent() {
  // The combat trial arena's ground and cover.
  const std::pair<const char*, engine::Color> trialMaterials[] = {
      {"QAM/Cinematic/AsphaltGround", {0.17f, 0.18f, 0.19f, 1.0f}}, {"QAM/Authority/ConcretePBR", {0.55f, 0.55f, 0.52f, 1.0f}}};
  for (const auto& [path, colour] : trialMaterials) {
    // The material is named after the last path segment: "QAM/Cinematic/AsphaltGround" gives
    // "AsphaltGround". A path without a slash would keep its whole text, because npos + 1 wraps
    // round to 0.
    const std::string name = std::string(path).substr(std::string(path).rfind('/') + 1);
    // Both values are captured by copy, because the builder outlives this loop. The colour needs
    // the `colour = colour` form since C++17 lambdas cannot capture a structured binding directly.
    engine::Resources::RegisterAsset(path, [name, colour = colour] {
      auto material = std::make_shared<engine::Material>(engine::Shader::Find(engine::Shader::kStandardLit), name);
      material->SetColor(colour);
      return material;
    });
  }
  engine::Resources::RegisterAsset(std::string(Networking::RemotePlayerAnimationDriver::ControllerResource),
                                   [] { return BuildRemoteCombatController(); });
  engine::Resources::RegisterTemplate(std::string(kRemotePlayerPath), [] {
    auto* root = engine::GameObject::Create("RemotePlayer");
    auto proxy = root->AddComponent<Networking::RemotePlayerProxy>();
    auto capsule = root->AddComponent<engine::CapsuleCollider>();
    capsule->SetHeight(2.0f);
    capsule->SetCenter({0.0f, 1.0f, 0.0f});

    // One character body: the modular body that received appearances dress is also the body the proxy hides when
    // an eliminated player goes.
    Presentation::ModularCharacterCosmetics* body = AddModularBody(root->transform());
    // A sphere scaled to a tenth of its width in height (0.3 against 3) makes a flat canopy, set
    // 3.2 above the root and so clear of the capsule, whose top is at 2.
    auto* parachute = engine::GameObject::Create("Parachute");
    parachute->transform()->SetParent(root->transform(), false);
    parachute->transform()->SetLocalPosition({0.0f, 3.2f, 0.0f});
    parachute->transform()->SetLocalScale({3.0f, 0.3f, 3.0f});
    engine::RenderPrimitives::AddRenderer(parachute, engine::PrimitiveType::Sphere);
    parachute->SetActive(false);
    auto* rig = engine::GameObject::Create("Animator");
    rig->transform()->SetParent(root->transform(), false);
    rig->AddComponent<engine::Animator>();

    // Both references point at objects inside this template. Instantiating it remaps them to the
    // copy's own children, so they must stay under the root.
    proxy->bodyVisual = body->gameObject();
    proxy->parachuteVisual = parachute;
    return root;
  });
}

void AddMatchNetworkObjects() {
  auto* transportObject =
      engine::GameObject::Create(std::string(Networking::MatchNetworkRuntimeInstaller::kTransportObjectName));
  auto transport = transportObject->AddComponent<Networking::CloudflareWebSocketTransport>();
  auto* syncObject = engine::GameObject::Create("NetworkAppearanceSync");
  auto cosmetics = syncObject->AddComponent<Backend::SupabaseCosmeticsClient>();
  auto sync = syncObject->AddComponent<Networking::NetworkAppearanceSync>();
  // The transport is created first so that the sync can be given it here.
  sync->transportBehaviour = transport.get();
  sync->cosmeticsBackend = cosmetics;
  sync->catalog = engine::Resources::Load<Presentation::CosmeticCatalog>(kStarterCosmeticCatalogPath);
}

}  // namespace Zor::Content
