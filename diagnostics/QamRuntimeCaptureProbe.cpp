/*
 * Writes a diagnostic dump of the running scene to the log, saves a screenshot, and can move the
 * local player to fixed viewpoints. Bootstrap creates the persistent probe on Linux players and
 * starts Capture, which waits, logs the interface, adds world details in the match scene and hands
 * over to ReviewCaptureFiles. Separately, Update turns function keys into ReviewPoi calls when
 * visual review was enabled at Awake. The log helpers only read the scene, while ReviewPoi changes
 * the player and camera.
 */
#include "diagnostics/QamRuntimeCaptureProbe.h"

#include <algorithm>
#include <array>
#include <vector>

#include <fmt/format.h>

#include "diagnostics/ReviewCaptureFiles.h"
#include "engine/core/Screen.h"
#include "engine/core/Singleton.h"
#include "engine/input/Input.h"
#include "engine/os/BackgroundPolicy.h"
#include "engine/os/Environment.h"
#include "engine/os/Platform.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/text/Text.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "match/MatchParticipant.h"
#include "player/MobileGameplayAdapter.h"

namespace Zor::DebugTools {
namespace {

using Files = ReviewCaptureFiles;

// Ground positions in metres: the vector's y is the world z.
constexpr std::array<engine::Vector2, 4> kReviewPoints{
    engine::Vector2{-38.0f, -32.0f}, engine::Vector2{42.0f, -28.0f}, engine::Vector2{-34.0f, 38.0f},
    engine::Vector2{38.0f, 36.0f}};

// Ignores case, unlike a plain comparison, so a scene called "match" counts too.
bool InMatch() { return engine::EqualsIgnoreCase(engine::SceneManager::GetActiveScene().name(), "Match"); }

const char* RenderModeName(engine::RenderMode mode) {
  return mode == engine::RenderMode::WorldSpace ? "WorldSpace" : "ScreenSpaceOverlay";
}

void Log(const std::string& line) { engine::Log::Info(line); }

// The object and every object below it, parents before their children.
void CollectHierarchy(engine::Transform* t, std::vector<engine::Transform*>& out) {
  // Adding t before the recursion gives the parent-first order. The starting object is itself the
  // first entry.
  out.push_back(t);
  for (int i = 0; i < t->childCount(); ++i) CollectHierarchy(t->GetChild(i), out);
}

// Searches include inactive objects, so hidden screens are counted and listed; the active value
// tells them apart.
void LogInterface(const engine::Scene& scene) {
  const auto canvases = engine::FindObjectsOfType<engine::Canvas>(true);
  const auto raws = engine::FindObjectsOfType<engine::RawImage>(true);
  Log(fmt::format("QAM_CAPTURE scene={} canvases={} buttons={} raw={} images={} screen={}x{}", scene.name(),
                  canvases.size(), engine::FindObjectsOfType<engine::Button>(true).size(), raws.size(),
                  engine::FindObjectsOfType<engine::Image>(true).size(), engine::Screen::width(),
                  engine::Screen::height()));
  // Optional detail: without such an object, or without a RectTransform on it, the line is left
  // out and the dump goes on.
  if (engine::GameObject* profile = engine::GameObject::Find("Profile")) {
    if (auto* box = profile->GetComponent<engine::RectTransform>()) {
      Log(fmt::format("QAM_CAPTURE profile anchors={}->{} offsets={}->{} rect={}", Files::Format(box->anchorMin()),
                      Files::Format(box->anchorMax()), Files::Format(box->offsetMin()),
                      Files::Format(box->offsetMax()), Files::Format(box->rect())));
    }
  }
  for (auto* canvas : canvases) {
    Log(fmt::format("QAM_CAPTURE canvas={} active={} order={} mode={}", canvas->gameObject()->name(),
                    Files::Truth(canvas->gameObject()->activeInHierarchy()), canvas->sortingOrder(),
                    RenderModeName(canvas->renderMode())));
  }
  for (auto* raw : raws) {
    const auto& tex = raw->texture();
    // A missing texture is logged as NULL rather than skipped, so an empty picture shows up in the
    // log.
    Log(fmt::format("QAM_CAPTURE raw={} active={} enabled={} tex={}", raw->gameObject()->name(),
                    Files::Truth(raw->gameObject()->activeInHierarchy()), Files::Truth(raw->enabled()),
                    tex ? tex->name() : std::string("NULL")));
  }
}

void LogMatch(const engine::Scene& scene) {
  for (auto* root : scene.GetRootGameObjects()) {
    Log(fmt::format("QAM_CAPTURE root={} active={}", root->name(), Files::Truth(root->activeInHierarchy())));
  }
  const auto renderers = engine::FindObjectsOfType<engine::Renderer>(true);
  Log(fmt::format("QAM_CAPTURE renderers={}", renderers.size()));
  for (auto* renderer : renderers) {
    const engine::Bounds bounds = renderer->bounds();
    const engine::Vector3 size = bounds.size();
    const float m = QamRuntimeCaptureProbe::LargeRendererMeters;
    // Skips a renderer only when all three sides are below the limit, so a long, flat wall or
    // floor is still logged.
    if (size.x < m && size.y < m && size.z < m) continue;
    const auto material = renderer->sharedMaterial();
    const auto& shader = material ? material->shader() : nullptr;
    Log(fmt::format("QAM_CAPTURE RENDER {} center={} size={} mat={} shader={} enabled={}",
                    QamRuntimeCaptureProbe::PathOf(renderer->transform()), Files::Format(bounds.center),
                    Files::Format(size), material ? material->name() : std::string("NULL"),
                    shader ? shader->name() : std::string("NULL"), Files::Truth(renderer->enabled())));
  }
  for (auto* participant : engine::FindObjectsOfType<BattleRoyale::MatchParticipant>(true)) {
    engine::Transform* t = participant->transform();
    // Counts direct children only, whereas the CHILD lines that follow cover the participant and
    // its whole subtree.
    Log(fmt::format("QAM_CAPTURE PARTICIPANT {} children={}", participant->gameObject()->name(), t->childCount()));
    std::vector<engine::Transform*> hierarchy;
    CollectHierarchy(t, hierarchy);
    for (auto* node : hierarchy) {
      Log(fmt::format("QAM_CAPTURE CHILD {} active={}", QamRuntimeCaptureProbe::PathOf(node),
                      Files::Truth(node->gameObject()->activeInHierarchy())));
    }
  }
}

}  // namespace

void QamRuntimeCaptureProbe::Bootstrap() {
  if (!engine::Application::Current() || Instance()) return;
  // Checked before anything is changed, so other platforms get neither the background setting nor
  // the object.
  if (engine::Platform::platform() != engine::RuntimePlatform::LinuxPlayer) return;
  // Lets the timed capture go on while the window lacks focus.
  engine::BackgroundPolicy::SetRunInBackground(true);
  engine::Log::Info("QAM_CAPTURE bootstrap-linux");
  engine::GameObject* go = engine::GameObject::Create(std::string(ObjectName));
  engine::DontDestroyOnLoad(go);
  auto probe = go->AddComponent<QamRuntimeCaptureProbe>();
  // Awake has already run and made the singleton claim; only the holder may start the capture.
  if (probe && Instance() == probe.get()) probe->StartCoroutine(probe->Capture());
}

engine::Ref<QamRuntimeCaptureProbe> QamRuntimeCaptureProbe::Instance() {
  return engine::Singleton<QamRuntimeCaptureProbe>::Get();
}

void QamRuntimeCaptureProbe::Awake() {
  // A duplicate leaves here, before it marks a claim or reads the environment.
  if (!engine::Singleton<QamRuntimeCaptureProbe>::ClaimPersistent(this)) return;
  claimed_ = true;
  // Read once, so later changes to the variable have no effect. Only the exact value "1" enables
  // review; unset, empty or "true" does not.
  visualReview = engine::Environment::Get("QAM_VISUAL_REVIEW").value_or("") == "1";
}

void QamRuntimeCaptureProbe::OnDestroy() {
  if (claimed_) engine::Singleton<QamRuntimeCaptureProbe>::Release(this);
}

engine::Vector2 QamRuntimeCaptureProbe::ReviewPoint(int index) {
  // An index outside 0..3 yields a default vector instead of an error, so callers cannot tell it
  // from a real point by the result alone.
  return index >= 0 && index < static_cast<int>(kReviewPoints.size()) ? kReviewPoints[index] : engine::Vector2{};
}

std::string QamRuntimeCaptureProbe::PathOf(const engine::Transform* t) {
  if (!t) return "NULL";
  std::string path = t->gameObject()->name();
  // Walks up to the root, putting each parent's name in front: a Wheel under Body under Car
  // becomes "Car/Body/Wheel".
  for (const engine::Transform* p = t->parent(); p; p = p->parent()) path = p->gameObject()->name() + "/" + path;
  return path;
}

std::string QamRuntimeCaptureProbe::CapturePathFor(std::string_view sceneName) {
  // The scene name is lowered first, so "Match" gives "zor-match-runtime.png".
  return Files::PathFor("zor-" + engine::ToLowerInvariant(sceneName) + "-runtime.png");
}

engine::Routine QamRuntimeCaptureProbe::Capture() {
  co_await engine::WaitForSecondsRealtime(CaptureDelaySeconds);
  // Taken after the wait, so the dump and the file name describe the scene active now, which may
  // differ from the one at start-up.
  const engine::Scene scene = engine::SceneManager::GetActiveScene();
  LogInterface(scene);
  if (InMatch()) LogMatch(scene);
  StartCoroutine(Files::CaptureAndReport(CapturePathFor(scene.name()), "QAM_CAPTURE saved="));
}

void QamRuntimeCaptureProbe::Update() {
  if (!visualReview || !InMatch()) return;
  static constexpr std::array<engine::KeyCode, 4> kKeys{engine::KeyCode::F1, engine::KeyCode::F2,
                                                       engine::KeyCode::F3, engine::KeyCode::F4};
  for (int i = 0; i < static_cast<int>(kKeys.size()); ++i) {
    if (engine::Input::GetKeyDown(kKeys[i])) {
      ReviewPoi(i);
      // One move per frame: if several keys go down together, the lowest-numbered one wins.
      return;
    }
  }
}

// Teleports the local player near a review point and frames the view. An index out of range or a
// match without a local participant leaves everything untouched.
void QamRuntimeCaptureProbe::ReviewPoi(int index) {
  if (index < 0 || index >= static_cast<int>(kReviewPoints.size())) return;
  BattleRoyale::MatchParticipant* local = nullptr;
  for (auto* p : engine::FindObjectsOfType<BattleRoyale::MatchParticipant>(true)) {
    if (p->IsLocalPlayer()) {
      local = p;
      break;
    }
  }
  if (!local) return;
  const float x = kReviewPoints[index].x;
  // Stands back from the point along z, so a player facing +z has it ahead.
  const float z = kReviewPoints[index].y - ReviewStandOffMeters;
  engine::RaycastHit hit;
  // Casts from y 40 down to y -60 and takes the first solid surface, which may be a roof. Triggers
  // are ignored, as they are not ground.
  const bool grounded = engine::Physics::Raycast(engine::Vector3{x, 40.0f, z}, engine::Vector3::down(), hit, 100.0f,
                                                 engine::LayerMask::Everything(),
                                                 engine::QueryTriggerInteraction::Ignore);
  // The small lift keeps the player from starting inside the surface; with no hit, a fixed height
  // of 3 is used.
  const float y = grounded ? hit.point.y + 0.12f : 3.0f;
  const engine::Vector3 position{x, y, z};

  auto* controller = local->GetComponent<engine::CharacterController>();
  const bool wasEnabled = controller && controller->enabled();
  // An enabled character controller can override a direct transform write, so it is off during the
  // move. Its earlier state is restored afterwards, which keeps a disabled controller disabled.
  if (controller) controller->SetEnabled(false);
  local->transform()->SetPositionAndRotation(position, engine::Quaternion{});
  if (controller) controller->SetEnabled(wasEnabled);

  // Facing +z, pitched a little down: 8 degrees held within the adapter's limits; the follow then restarts.
  if (auto* adapter = local->GetComponent<Input::MobileGameplayAdapter>()) adapter->SetVisualReviewView(0.0f, 8.0f);
  if (engine::Camera* cam = engine::Camera::main()) {
    // Over the right shoulder: 0.72 m to the side and 2.78 m behind. The camera is 0.46 m above
    // its target at about 2.87 m horizontal distance, so LookAt pitches it down by roughly 9
    // degrees.
    cam->transform()->SetPosition(engine::Vector3{x + 0.72f, y + 1.96f, z - 2.78f});
    cam->transform()->LookAt(engine::Vector3{x, y + 1.5f, z}, engine::Vector3::up());
  }
  // Logged from 1 to match the keys: F1 passes index 0 and reports POI=1.
  engine::Log::Info(fmt::format("QAM_REVIEW POI={} player={}", index + 1, Files::Format(position)));
}

}  // namespace Zor::DebugTools
