/*
 * Lets an eliminated local player watch those still alive. The match manager's elimination event
 * starts it: the player's controls are shut down, a list of living targets is built and the canvas
 * appears. Update then replaces a followed target that is lost, while LateUpdate glides the main
 * camera after the current one. PREV and NEXT step through the same list, and targetIndex_ ties
 * list, text and camera together, with -1 meaning nobody. The end of the match hides the canvas
 * again.
 */
#include "hud/RuntimeSpectatorController.h"

#include <algorithm>
#include <cmath>

#include "backend/MatchRoomState.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/text/Text.h"
#include "hud/HudCanvasBuilder.h"
#include "hud/KillFeedBus.h"
#include "hud/LocalControlsShutdown.h"
#include "hud/MatchResultsController.h"
#include "match/MatchParticipant.h"
#include "networking/RemotePlayerProxy.h"

namespace Zor::Hud {
namespace {

using Phase = BattleRoyale::MatchManager::MatchPhase;

constexpr engine::Color kOutlineColor{0.0f, 0.0f, 0.0f, 0.85f};

/// A centred white text with the black outline, markup shown literally.
engine::Text* SpectatorText(engine::Transform* parent, std::string_view name, int size) {
  engine::Text* text =
      HudCanvasBuilder::CreateText(parent, name, "", size, engine::TextAnchor::MiddleCenter, engine::Color::white());
  text->SetSupportRichText(false);
  HudCanvasBuilder::AddOutline(text, kOutlineColor, {1.0f, -1.0f});
  return text;
}

// The label serves as object name and caption alike. x is the offset from the bottom centre: at
// 145 wide, buttons at -160, 0 and 160 leave gaps of 15.
engine::Button* SpectatorButton(engine::Transform* parent, std::string_view label, float x) {
  engine::Button* button = HudCanvasBuilder::CreateButton(
      parent, label, label, engine::Color(0.08f, 0.09f, 0.1f, 0.88f), 22, engine::Color::white());
  if (engine::Transform* child = button->transform()->Find("Label")) {
    engine::Text* text = child->gameObject()->GetComponent<engine::Text>();
    text->SetSupportRichText(false);
    HudCanvasBuilder::AddOutline(text, kOutlineColor, {1.0f, -1.0f});
  }
  HudCanvasBuilder::Place(button->GetComponent<engine::RectTransform>(), {0.5f, 0.0f}, {0.5f, 0.0f}, {145.0f, 54.0f},
                          {x, 90.0f});
  return button;
}

/// A participant's name as shown: literal, "Player" when blank.
std::string ShownName(std::string_view name) {
  return engine::IsBlank(name) ? std::string(KillFeedBus::kBlankName) : std::string(name);
}

}  // namespace

void RuntimeSpectatorController::Install() { HudCanvasBuilder::InstallOnce<RuntimeSpectatorController>(kObjectName); }

// The canvas is built first and hidden last, so the widgets are ready when an elimination arrives
// but nothing shows until then.
void RuntimeSpectatorController::Awake() {
  BuildCanvas();
  ResolveRuntime();
  RebuildTargets();
  HudCanvasBuilder::SetShown(canvasObject.get(), false);
}

void RuntimeSpectatorController::BuildCanvas() {
  // A second call finds the widgets in place and returns, so neither canvas nor click handlers are
  // doubled.
  if (RuntimeReady()) return;
  engine::GameObject* canvas = HudCanvasBuilder::CreateCanvas(kCanvasName, kSortingOrder, true);
  engine::Transform* root = canvas->transform();
  titleText = SpectatorText(root, "Title", 30);
  HudCanvasBuilder::Place(titleText->rectTransform(), {0.5f, 1.0f}, {0.5f, 1.0f}, {900.0f, 42.0f}, {0.0f, -70.0f});
  targetText = SpectatorText(root, "Target", 24);
  HudCanvasBuilder::Place(targetText->rectTransform(), {0.5f, 1.0f}, {0.5f, 1.0f}, {900.0f, 42.0f}, {0.0f, -112.0f});
  previousButton = SpectatorButton(root, "PREV", -160.0f);
  nextButton = SpectatorButton(root, "NEXT", 160.0f);
  lobbyButton = SpectatorButton(root, "LOBBY", 0.0f);
  previousButton->onClick.Add(this, &RuntimeSpectatorController::PreviousTarget);
  nextButton->onClick.Add(this, &RuntimeSpectatorController::NextTarget);
  lobbyButton->onClick.Add(this, &RuntimeSpectatorController::ReturnToLobby);
  canvasObject = canvas;
}

bool RuntimeSpectatorController::RuntimeReady() const {
  return canvasObject && titleText && targetText && previousButton && nextButton && lobbyButton;
}

void RuntimeSpectatorController::ResolveRuntime() {
  if (!manager) manager = engine::FindObjectOfType<BattleRoyale::MatchManager>();
  if (!cameraRef) cameraRef = engine::Camera::main();
  // The manager and camera are looked up again only once their references are empty, but the
  // participant is also replaced when it no longer counts as the local player.
  BattleRoyale::MatchParticipant* held = localPlayer.get();
  if (!held || !held->IsLocalPlayer()) localPlayer = HudCanvasBuilder::FindLocalParticipant();
}

void RuntimeSpectatorController::Subscribe() {
  // Update calls this again at every resolve interval. Removing the old handlers first keeps each
  // one registered once; otherwise a single elimination would be handled several times.
  Unsubscribe();
  BattleRoyale::MatchManager* m = manager.get();
  if (!m) return;
  m->ParticipantEliminated.Add(this, &RuntimeSpectatorController::OnParticipantEliminated);
  m->PhaseChanged.Add(this, &RuntimeSpectatorController::OnPhaseChanged);
  // Remembers which manager holds the handlers, so Unsubscribe reaches that one even after
  // `manager` has come to point elsewhere.
  subscribedManager_ = m;
}

void RuntimeSpectatorController::Unsubscribe() {
  if (BattleRoyale::MatchManager* m = subscribedManager_.get()) {
    m->ParticipantEliminated.Remove(this, &RuntimeSpectatorController::OnParticipantEliminated);
    m->PhaseChanged.Remove(this, &RuntimeSpectatorController::OnPhaseChanged);
  }
  subscribedManager_ = nullptr;
}

void RuntimeSpectatorController::OnEnable() {
  ResolveRuntime();
  Subscribe();
}

void RuntimeSpectatorController::OnDisable() { Unsubscribe(); }

// Collects living participants and remote proxies, ordered teammates (0), other participants (1),
// then proxies (2). The followed entry may land on another index, so a caller that is spectating
// has to select again afterwards.
int RuntimeSpectatorController::RebuildTargets() {
  targets_.clear();
  BattleRoyale::MatchParticipant* local = localPlayer.get();
  const std::string localTeam = local ? local->TeamId() : std::string();
  for (auto* participant : engine::FindObjectsOfType<BattleRoyale::MatchParticipant>()) {
    if (!participant || participant == local || !participant->IsAlive()) continue;
    TargetEntry entry;
    entry.Transform = participant->transform();
    entry.Name = ShownName(participant->DisplayName());
    // The check holds a Ref and not the raw pointer, so a participant destroyed later reads as not
    // alive instead of being dereferenced.
    engine::Ref<BattleRoyale::MatchParticipant> ref = participant;
    entry.IsAlive = [ref] { return ref && ref->IsAlive(); };
    // Without the blank check, a local player with no team would match every other participant
    // with no team and treat them as teammates.
    entry.Priority = !engine::IsBlank(localTeam) && localTeam == participant->TeamId() ? 0 : 1;
    targets_.push_back(std::move(entry));
  }
  for (auto* proxy : engine::FindObjectsOfType<Networking::RemotePlayerProxy>()) {
    // An object carrying both components was already considered in the loop above and must not be
    // listed twice.
    if (!proxy || !proxy->IsAlive() || proxy->GetComponent<BattleRoyale::MatchParticipant>()) continue;
    TargetEntry entry;
    entry.Transform = proxy->transform();
    entry.Name = engine::IsBlank(proxy->PlayerId()) ? std::string(KillFeedBus::kBlankName)
                                                    : engine::Utf16Left(proxy->PlayerId(), kRemoteNameLength);
    engine::Ref<Networking::RemotePlayerProxy> ref = proxy;
    entry.IsAlive = [ref] { return ref && ref->IsAlive(); };
    entry.Priority = 2;
    targets_.push_back(std::move(entry));
  }
  // The stable sort keeps the order of discovery within one priority, so PREV and NEXT do not
  // shuffle equal entries.
  std::stable_sort(targets_.begin(), targets_.end(),
                   [](const TargetEntry& a, const TargetEntry& b) { return a.Priority < b.Priority; });
  const int n = static_cast<int>(targets_.size());
  // Pulls an index past the end back to the last entry: index 4 with three targets becomes 2, and
  // with none it becomes -1.
  if (targetIndex_ >= n) targetIndex_ = n - 1;
  return n;
}

// Clamps instead of wrapping, so 0 means the best-ranked target; with an empty list, whatever the
// index, it resets to -1.
void RuntimeSpectatorController::SelectTarget(int index) {
  const int n = static_cast<int>(targets_.size());
  if (n > 0) {
    targetIndex_ = std::clamp(index, 0, n - 1);
    HudCanvasBuilder::WriteText(targetText.get(),
                                "SPECTATING  " + targets_[static_cast<std::size_t>(targetIndex_)].Name);
  } else {
    targetIndex_ = -1;
    HudCanvasBuilder::WriteText(targetText.get(), "NO PLAYER");
  }
}

void RuntimeSpectatorController::NextTarget() {
  if (targets_.empty()) RebuildTargets();
  const int n = static_cast<int>(targets_.size());
  if (n > 0) {
    // Wraps past the end: with three targets, index 2 gives (3 + 2 + 1) % 3 = 0. From -1 it also
    // gives 0, the first target.
    SelectTarget((n + targetIndex_ + 1) % n);
  } else {
    SelectTarget(-1);
  }
}

void RuntimeSpectatorController::PreviousTarget() {
  if (targets_.empty()) RebuildTargets();
  const int n = static_cast<int>(targets_.size());
  if (n > 0) {
    // n is added because % keeps the sign of a negative left side in C++: with three targets,
    // index 0 gives (3 + 0 - 1) % 3 = 2, where -1 % 3 would stay -1.
    SelectTarget((n + targetIndex_ - 1) % n);
  } else {
    SelectTarget(-1);
  }
}

std::string RuntimeSpectatorController::CurrentTargetName() const {
  if (targetIndex_ < 0 || targetIndex_ >= static_cast<int>(targets_.size())) return {};
  return targets_[static_cast<std::size_t>(targetIndex_)].Name;
}

void RuntimeSpectatorController::OnParticipantEliminated(BattleRoyale::MatchParticipant* participant, int placement) {
  if (!participant || !participant->IsLocalPlayer()) return;
  BattleRoyale::MatchManager* m = manager.get();
  // After the finish the canvas has been taken down, and a late elimination must not bring it
  // back.
  if (m && m->Phase() == Phase::Finished) return;
  BeginSpectating(placement);
}

void RuntimeSpectatorController::BeginSpectating(int placement) {
  ResolveRuntime();
  // Comes before the target check, so the dead player loses the controls even when nobody is left
  // to watch and the canvas stays hidden.
  LocalControlsShutdown::Apply(localPlayer.get());
  if (RebuildTargets() == 0) return;
  active_ = true;
  // A placement below 1 is shown as #1.
  HudCanvasBuilder::WriteText(titleText.get(), "ELIMINATED  #" + std::to_string(std::max(1, placement)));
  HudCanvasBuilder::SetShown(canvasObject.get(), true);
  SelectTarget(0);
}

void RuntimeSpectatorController::EndSpectating() {
  active_ = false;
  HudCanvasBuilder::SetShown(canvasObject.get(), false);
}

void RuntimeSpectatorController::OnPhaseChanged(Phase phase) {
  if (phase == Phase::Finished) EndSpectating();
}

// An index outside the list counts as lost, as does an entry without a check, so Update looks for
// a replacement in those cases too.
bool RuntimeSpectatorController::FollowedTargetLost() const {
  if (targetIndex_ < 0 || targetIndex_ >= static_cast<int>(targets_.size())) return true;
  const TargetEntry& target = targets_[static_cast<std::size_t>(targetIndex_)];
  return !target.IsAlive || !target.IsAlive();
}

void RuntimeSpectatorController::Update() {
  const float now = engine::Time::unscaledTime();
  if (now >= nextResolve_) {
    nextResolve_ = now + kResolveInterval;
    ResolveRuntime();
    Subscribe();
    // While spectating the list is left alone here, since a rebuild could move another player
    // under the current index.
    if (!active_) RebuildTargets();
  }
  if (active_ && FollowedTargetLost()) {
    // Falls back to the first entry, a teammate if one lives. With nobody left the index becomes
    // -1, which counts as lost, so the search repeats every frame.
    RebuildTargets();
    SelectTarget(0);
  }
}

void RuntimeSpectatorController::LateUpdate() {
  if (!active_ || targetIndex_ < 0 || targetIndex_ >= static_cast<int>(targets_.size())) return;
  engine::Camera* camera = cameraRef.get();
  engine::Transform* target = targets_[static_cast<std::size_t>(targetIndex_)].Transform.get();
  if (!camera || !target) return;
  engine::Transform* view = camera->transform();
  // The share of the remaining distance covered in this frame. The exponential makes the glide
  // independent of frame rate: two frames of 10 ms leave the same remainder as one of 20 ms.
  const float t = engine::Mathf::Clamp01(1.0f - std::exp(-kFollowRate * engine::Time::unscaledDeltaTime()));
  // The offset is turned with the target, so the camera keeps its place relative to the way the
  // target faces.
  const engine::Vector3 desired = target->position() + target->rotation() * kFollowOffset;
  const engine::Vector3 position = view->position() + (desired - view->position()) * t;
  view->SetPosition(position);
  const engine::Vector3 toLook = target->position() + kLookOffset - position;
  // The squared length is compared, so 0.01 means 0.1 m. Any closer, the direction is too short to
  // give a steady rotation, and the old one stays.
  if (toLook.sqrMagnitude() > 0.01f) {
    view->SetRotation(engine::Quaternion::Slerp(
        view->rotation(), engine::Quaternion::LookRotation(toLook.normalized(), engine::Vector3::up()), t));
  }
}

void RuntimeSpectatorController::ReturnToLobby() {
  // A results controller, when there is one, handles the whole return. Otherwise the room state is
  // cleared before the lobby loads, so the finished match is not carried over.
  if (auto* results = engine::FindObjectOfType<MatchResultsController>()) {
    results->ReturnToLobby();
    return;
  }
  if (auto state = Backend::MatchRoomState::Instance()) state->Clear();
  engine::SceneManager::LoadScene(MatchResultsController::kLobbyScene);
}

}  // namespace Zor::Hud
