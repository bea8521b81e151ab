/*
 * Keeps the marked characters of a match wired to the combat controller. Bootstrap creates one
 * persistent object, claims the singleton and subscribes to scene loads; each load fetches the
 * controller again and starts a timed series of passes. Each pass runs BindAll, which either sets
 * up animator, combat driver and support-hand IK on a character or, without a controller, switches
 * its animation off. Passes repeat so that characters spawned after the load are picked up as
 * well.
 */
#include "presentation/characters/QamCharacterAnimationRuntimeBootstrap.h"

#include "engine/anim/Animator.h"
#include "engine/core/Resources.h"
#include "engine/core/Singleton.h"
#include "match/MatchParticipant.h"
#include "presentation/characters/QamCharacterLocomotionDriver.h"
#include "presentation/characters/QamCombatAnimationDriver.h"
#include "presentation/characters/QamSupportHandIkDriver.h"
#include "presentation/common/PresentationPasses.h"

namespace Zor::BattleRoyale {

namespace {

using Service = engine::Singleton<QamCharacterAnimationRuntimeBootstrap>;

// The resource loader itself is silent about a missing path: a missing controller is not logged.
std::shared_ptr<engine::AnimatorController> LoadController() {
  return engine::Resources::Load<engine::AnimatorController>(QamCharacterAnimationRuntimeBootstrap::ControllerResource);
}

}  // namespace

engine::Ref<QamCharacterAnimationRuntimeBootstrap> QamCharacterAnimationRuntimeBootstrap::Instance() {
  return Service::Get();
}

void QamCharacterAnimationRuntimeBootstrap::Bootstrap() {
  if (Service::Get()) return;
  auto* go = engine::GameObject::Create(std::string(ObjectName));
  engine::DontDestroyOnLoad(go);
  auto service = go->AddComponent<QamCharacterAnimationRuntimeBootstrap>();
  if (!service) return;
  // Claimed before subscribing, since OnDestroy removes the subscription only for the claimed
  // instance.
  Service::Claim(service.get());
  // The handler captures a raw pointer, so it must be removed by its token before the component
  // goes; OnDestroy does that.
  service->sceneLoadedToken_ = engine::SceneManager::sceneLoaded().Add(
      service.get(),
      [raw = service.get()](engine::Scene scene, engine::LoadSceneMode mode) { raw->HandleSceneLoaded(scene, mode); });
  service->StartBindingPasses();
}

void QamCharacterAnimationRuntimeBootstrap::Awake() { controller_ = LoadController(); }

void QamCharacterAnimationRuntimeBootstrap::OnDestroy() {
  // An instance that never claimed the service has no subscription to remove and must not release
  // the claim of the live one.
  if (Service::Get().get() != this) return;
  engine::SceneManager::sceneLoaded().Remove(sceneLoadedToken_);
  sceneLoadedToken_ = 0;
  Service::Release(this);
}

void QamCharacterAnimationRuntimeBootstrap::HandleSceneLoaded(engine::Scene, engine::LoadSceneMode) {
  controller_ = LoadController();
  StartBindingPasses();  // a routine still running from an earlier scene runs on
}

void QamCharacterAnimationRuntimeBootstrap::StartBindingPasses() {
  Presentation::PassSchedule schedule;
  schedule.waitOneFrame = true;
  // The passes start at 0, 0.25, 0.5 s and so on, so the twelfth comes 11 x 0.25 = 2.75 s after
  // the first.
  schedule.passes = 12;
  schedule.intervalSeconds = 0.25;
  schedule.sceneName = "Match";
  StartCoroutine(Presentation::RunPasses(schedule, [this](int) { BindAll(); }));
}

void QamCharacterAnimationRuntimeBootstrap::BindAll() {
  // A cached controller decides this without a load; the resource is tried again only while none
  // is held, so it may turn up in a later pass.
  const bool missingController = !controller_ && !LoadController();
  for (engine::GameObject* node : engine::GameObject::FindAll(CharacterMarker, false)) {
    engine::Animator* animator = node->GetComponentInChildren<engine::Animator>(true);
    auto* locomotion = node->GetComponent<QamCharacterLocomotionDriver>();
    auto* combat = node->GetComponent<QamCombatAnimationDriver>();
    if (missingController) {
      if (locomotion) locomotion->SetEnabled(false);
      if (combat) combat->SetEnabled(false);
      if (animator) {
        animator->SetRuntimeAnimatorController(nullptr);
        animator->SetApplyRootMotion(false);
        animator->SetEnabled(false);
      }
      continue;
    }
    // Reached without a cached controller when the check above found the resource; it is kept from
    // the first character on.
    if (!controller_) controller_ = LoadController();
    if (!controller_) continue;

    if (!animator) animator = node->AddComponent<engine::Animator>().get();
    if (!animator) continue;
    // Assigned only on a difference, so repeated passes leave a bound animator alone.
    if (animator->runtimeAnimatorController() != controller_) animator->SetRuntimeAnimatorController(controller_);
    animator->SetEnabled(true);
    animator->SetApplyRootMotion(false);

    // The marked node is the visual; its parent, if there is one, carries the gameplay movement
    // and is the motion source for both drivers.
    engine::Transform* gameplayRoot = node->transform()->parent() ? node->transform()->parent() : node->transform();
    auto* participant = gameplayRoot->GetComponentInParent<MatchParticipant>(true);
    // A character without a participant counts as not local and is culled.
    animator->SetCullingMode(participant && participant->IsLocalPlayer()
                                 ? engine::AnimatorCullingMode::AlwaysAnimate
                                 : engine::AnimatorCullingMode::CullUpdateTransforms);

    // Both drivers write the animator's "Speed", so only one of them may run.
    if (locomotion) locomotion->SetEnabled(false);
    if (!combat) combat = node->AddComponent<QamCombatAnimationDriver>().get();
    if (combat) {
      combat->SetEnabled(true);
      // Configure clears the current and timed states, so calling it in every pass would cut off a
      // running action.
      if (!combat->IsConfiguredFor(animator, gameplayRoot)) combat->Configure(animator, gameplayRoot);
    }

    // The animator may sit on a child of the marked node; the IK driver goes on the animator's own
    // object.
    engine::GameObject* animatorObject = animator->gameObject();
    auto* ik = animatorObject->GetComponent<QamSupportHandIkDriver>();
    if (!ik) ik = animatorObject->AddComponent<QamSupportHandIkDriver>().get();
    if (ik) {
      ik->SetEnabled(true);
      if (!ik->IsConfiguredFor(animator, gameplayRoot)) ik->Configure(animator, gameplayRoot);
    }
  }
}

}  // namespace Zor::BattleRoyale
