/*
 * Runs the client side of a combat trial: input becomes move, fire, reload, heal and pickup calls
 * on a driver, and the relay's records are drawn as figures, loot labels and HUD texts. A stored,
 * created or joined room leads to ConnectStoredRoom, which makes a transport and hands it to
 * Attach; Attach builds the arena, local actor and subscriptions, and Detach undoes them. Update
 * reads input and writes the texts, then LateUpdate eases the remote figures and places the
 * camera. Input callbacks and the frame share yaw, pitch and the held contacts.
 */
#include "networking/QamAuthorityTrialRuntime.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "backend/QamGameSession.h"
#include "backend/QamMatchRoomClient.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Instantiate.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Resources.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/os/Platform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Primitive.h"
#include "engine/render/Renderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/TextMesh.h"
#include "engine/text/Format.h"
#include "engine/text/Text.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/StandaloneInputModule.h"
#include "engine/ui/Text.h"
#include "hud/HudCanvasBuilder.h"
#include "networking/AuthorityTrialContact.h"
#include "networking/AuthorityTrialLook.h"
#include "networking/CloudflareWebSocketTransport.h"
#include "networking/NetworkAuthoritativeCombatDriver.h"
#include "player/PlayerVitals.h"

namespace Zor::Networking {

namespace {

using Builder = Hud::HudCanvasBuilder;
using engine::Vector2;
using engine::Vector3;

// Height of the eye point above the actor's position. AimAt, Fire and UpdateCamera all measure
// from it and must agree, or the shot no longer goes where the crosshair points.
constexpr float kEyeHeight = 1.3f;
constexpr float kFigureHeight = 1.8f;
constexpr float kAimRange = 260.0f;
constexpr float kMouseLookScale = 1.8f;
// Degrees per pixel: a drag of 100 pixels turns the view by 15 degrees.
constexpr float kDragLookScale = 0.15f;
constexpr float kHitConfirmSeconds = 0.3f;
constexpr int kRoomCodeLength = 12;
// Left of, above and behind the eye point, in the view's own axes, so UpdateCamera can turn it
// with yaw and pitch. Its length, about 3.3, is the farthest the camera gets from the eye.
const Vector3 kCameraOffset{-0.75f, 0.35f, -3.2f};
const engine::Color kButtonColour{0.08f, 0.10f, 0.13f, 0.8f};
constexpr std::string_view kControlsText = "WASD MOVE  /  RIGHT MOUSE LOOK  /  R RELOAD  /  E PICKUP  /  H HEAL";

float ClampPitch(float value) {
  return engine::Mathf::Clamp(value, QamAuthorityTrialRuntime::kMinPitch, QamAuthorityTrialRuntime::kMaxPitch);
}

void Anchor(engine::RectTransform* rect, Vector2 min, Vector2 max) { Builder::Stretch(rect, min, max); }

}  // namespace

// The command-line argument wins over the stored preference. A value of blanks counts as missing
// in both places, so callers need to test only for an empty string.
std::string QamAuthorityTrialRuntime::TrialRelayUrl() {
  std::string value = engine::Platform::ArgumentValue(kRelayUrlFlag);
  if (engine::IsBlank(value)) value = engine::PlayerPrefs::GetString(kRelayUrlPreference, "");
  return engine::IsBlank(value) ? std::string() : value;
}

void QamAuthorityTrialRuntime::Start() {
  roomClient = gameObject()->AddComponent<Backend::QamMatchRoomClient>().get();
  BuildHud();
  // A room that is already stored is entered at once, but only under the trial's ruleset;
  // otherwise the room panel stays up.
  const auto& room = Backend::QamMatchRoomClient::LastRoom();
  if (room && room->ruleset == kRuleset) ConnectStoredRoom();
}

// ---------------------------------------------------------------------------------------------------------------
// Rooms and the connection.

void QamAuthorityTrialRuntime::CreateRoom() {
  if (!Backend::QamGameSession::IsAuthenticated()) {
    error = std::string(kSignInFirst);
    return;
  }
  if (!roomClient) return;
  // The request can finish after this object is gone, so the callback holds a Ref and tests it
  // before touching any member.
  engine::Ref<QamAuthorityTrialRuntime> self(this);
  StartCoroutine(roomClient->CreateAuthorityTrial(32, [self](bool ok, const std::string& text) {
    if (!self) return;
    if (ok)
      self->ConnectStoredRoom();
    else
      self->error = text;
  }));
}

void QamAuthorityTrialRuntime::JoinRoom() {
  if (!roomClient) return;
  // Spaces around a typed code are cut off; without an input field the code is empty.
  const std::string typed = roomCode ? engine::Trim(roomCode->text()) : std::string();
  engine::Ref<QamAuthorityTrialRuntime> self(this);
  StartCoroutine(roomClient->JoinRoom(typed, [self](bool ok, const std::string& text) {
    if (!self) return;
    if (!ok) {
      self->error = text;
      return;
    }
    // The code may belong to a room of another ruleset, so a successful join is not enough to
    // connect: the stored room is checked first.
    const auto& room = Backend::QamMatchRoomClient::LastRoom();
    if (room && room->ruleset == kRuleset)
      self->ConnectStoredRoom();
    else
      self->error = std::string(kMainMatchRoom);
  }));
}

void QamAuthorityTrialRuntime::ConnectStoredRoom() {
  // Tested here for all callers: Start does not check the sign-in, and CreateRoom does not check
  // the ruleset of the room it gets.
  const auto& room = Backend::QamMatchRoomClient::LastRoom();
  if (!room || room->ruleset != kRuleset || !Backend::QamGameSession::IsAuthenticated()) {
    error = std::string(kChooseRoom);
    return;
  }
  // A copy, so that the id and code used below stay the same even if the stored room changes
  // during the teardown.
  const Backend::RoomInfo chosen = *room;
  // One live connection at a time: the previous transport is closed and removed before a new one is made.
  if (CloudflareWebSocketTransport* previous = transport.get()) {
    previous->Disconnect();
    // Must come before Destroy, because it removes the subscriptions from the transport that is
    // about to go.
    Detach();
    engine::Destroy(previous);
  }
  auto fresh = gameObject()->AddComponent<CloudflareWebSocketTransport>();
  const std::string base = TrialRelayUrl();
  bool configured = false;
  if (base.empty()) {
    if (!missingRelayLogged_)
      engine::Log::Error("Combat trial: no relay address; set " + std::string(kRelayUrlFlag) +
                              " or the preference \"" + std::string(kRelayUrlPreference) + "\"");
    // Further attempts without an address stay silent; the error is logged once per object.
    missingRelayLogged_ = true;
  } else {
    configured = fresh->ConfigureRelayBaseUrl(base);
  }
  // The subscriptions are in place before Connect, so the first record can't be missed. Without a
  // usable address the arena is still built, and the status line shows that there is no
  // connection.
  Attach(fresh.get(), Backend::QamGameSession::UserId(), chosen.code);
  if (configured) fresh->Connect(chosen.id, Backend::QamGameSession::UserId());
}

void QamAuthorityTrialRuntime::Attach(CloudflareWebSocketTransport* value, std::string playerId,
                                      std::string roomCodeValue) {
  // Clears what an earlier Attach left, so figures, loot and tokens of two connections do not mix.
  Detach();
  if (!hud) BuildHud();
  ownId = std::move(playerId);
  code = std::move(roomCodeValue);
  transport = value;
  // Comes before the actor, which is created below the arena and is destroyed along with it.
  BuildArena();
  actor = engine::GameObject::Create("AuthorityLocalPlayer", arena->transform());
  actor->AddComponent<Player::PlayerVitals>();
  driver = actor->AddComponent<NetworkAuthoritativeCombatDriver>().get();
  driver->Configure(value, ownId);
  if (engine::GameObject* figure = Model(actor->transform(), "LocalOperator")) {
    for (auto* collider : figure->GetComponentsInChildren<engine::Collider>(true)) collider->SetEnabled(false);
  }
  if (value) {
    stateToken_ = value->CombatStateReceived.Add(this, &QamAuthorityTrialRuntime::ApplyState);
    shotToken_ = value->CombatShotReceived.Add(this, &QamAuthorityTrialRuntime::OnShot);
    rejectedToken_ = value->CombatRejected.Add(this, &QamAuthorityTrialRuntime::OnRejected);
    // Replays the state the transport already holds, so figures and loot appear without waiting
    // for the next record. ApplyState ignores records while there is no arena or actor, so this
    // has to follow their creation.
    if (const auto& last = value->LastCombatState()) ApplyState(*last);
  }
  if (roomPanel) roomPanel->SetActive(false);
}

// The tokens were handed out by the current transport, so this must run while `transport` still
// points to it.
void QamAuthorityTrialRuntime::Unsubscribe() {
  if (CloudflareWebSocketTransport* t = transport.get()) {
    t->CombatStateReceived.Remove(stateToken_);
    t->CombatShotReceived.Remove(shotToken_);
    t->CombatRejected.Remove(rejectedToken_);
  }
  stateToken_ = shotToken_ = rejectedToken_ = 0;
}

// Undoes Attach. A reconnect runs it twice in a row, and OnDestroy may follow Leave, so each step
// must accept that its object is already gone.
void QamAuthorityTrialRuntime::Detach() {
  // ClearInput needs the driver for its last zero move and Unsubscribe needs the transport, so
  // both run before the references are reset.
  ClearInput();
  Unsubscribe();
  // Dropping the references is enough here: the figures and labels are children of the arena and
  // are destroyed with it below.
  remotes.clear();
  lootViews.clear();
  driver = nullptr;
  actor = nullptr;
  transport = nullptr;
  nearestLootId_.clear();
  if (engine::GameObject* old = arena.get()) {
    old->SetActive(false);  // gone from this frame's queries; freed at the frame's end
    engine::Destroy(old);
  }
  arena = nullptr;
  view = nullptr;
}

void QamAuthorityTrialRuntime::Leave() {
  // Disconnect comes first, because Detach forgets the transport.
  if (CloudflareWebSocketTransport* t = transport.get()) t->Disconnect();
  Detach();
  if (!roomClient) {
    engine::SceneManager::LoadScene("Lobby");
    return;
  }
  // The lobby loads whether or not the request succeeds. The callback captures nothing, so it
  // needs no check that this object still exists.
  StartCoroutine(roomClient->LeaveRoom([](bool, const std::string&) { engine::SceneManager::LoadScene("Lobby"); }));
}

void QamAuthorityTrialRuntime::OnDestroy() { Detach(); }

NetworkAuthoritativeCombatDriver* QamAuthorityTrialRuntime::Driver() const { return driver.get(); }
engine::Camera* QamAuthorityTrialRuntime::ViewCamera() const { return view.get(); }
bool QamAuthorityTrialRuntime::IsAttached() const { return transport.valid(); }
CloudflareWebSocketTransport* QamAuthorityTrialRuntime::Transport() const { return transport.get(); }

// ---------------------------------------------------------------------------------------------------------------
// The relay's records.

void QamAuthorityTrialRuntime::ApplyState(const NetworkServerCombatState& state) {
  // A state without players changes nothing; it is not read as everyone having left. States of
  // another ruleset, or arriving while no arena or actor exists, are dropped too.
  if (state.players.empty() || state.ruleset != kRuleset || !actor || !arena) return;
  std::set<std::string> seen;
  for (const auto& player : state.players) {
    // The own player is shown by `actor`. A disconnected player is not marked as seen, so the
    // sweep below removes the figure, while a dead one keeps its entry and is only hidden.
    if (player.playerId == ownId || !player.connected) continue;
    seen.insert(player.playerId);
    auto it = remotes.find(player.playerId);
    if (it == remotes.end() || !it->second.root) {
      engine::GameObject* root = engine::GameObject::Create("Remote_" + player.playerId, arena->transform());
      // Placed directly at the reported position; otherwise LateUpdate would let a new figure
      // glide in from where it was created.
      root->transform()->SetPosition(player.position);
      Model(root->transform(), "LibraryOperator");
      // Added to the root after Model has switched off the figure's own colliders, so this box is
      // what raycasts meet. Its centre of 0.9 is half of kFigureHeight, which makes it span 0 to
      // 1.8; change the two together.
      auto box = root->AddComponent<engine::BoxCollider>();
      box->SetCenter({0.0f, 0.9f, 0.0f});
      box->SetSize({0.8f, kFigureHeight, 0.8f});
      RemoteView remote;
      remote.root = root;
      it = remotes.insert_or_assign(player.playerId, remote).first;
    }
    // Only the goal is stored here; LateUpdate moves the figure towards it.
    it->second.target = player.position;
    it->second.alive = player.alive;
    if (it->second.root->activeSelf() != player.alive) it->second.root->SetActive(player.alive);
  }
  // Removes the figures of players this record did not show as connected. erase returns the next
  // iterator, so the loop steps forward itself only when it keeps an entry.
  for (auto it = remotes.begin(); it != remotes.end();) {
    if (seen.count(it->first)) {
      ++it;
      continue;
    }
    if (engine::GameObject* root = it->second.root.get()) engine::Destroy(root);
    it = remotes.erase(it);
  }
  std::set<std::string> lootSeen;
  for (const auto& loot : state.loot) {
    lootSeen.insert(loot.lootId);
    // Any kind other than "ammo" is labelled as a medkit.
    const bool ammo = loot.kind == "ammo";
    auto it = lootViews.find(loot.lootId);
    // Also builds a new label when the entry exists but its object is gone. The text is fixed at
    // creation; only the position follows later records.
    if (it == lootViews.end() || !it->second) {
      engine::GameObject* label = engine::GameObject::Create(ammo ? "AmmoLoot" : "MedicalLoot", arena->transform());
      auto text = label->AddComponent<engine::TextMesh>();
      text->SetText(ammo ? "5.45 AMMO +30" : "MEDKIT");
      text->SetFontSize(38);
      text->SetCharacterSize(0.055f);
      text->SetAnchor(engine::TextAnchor::MiddleCenter);
      text->SetAlignment(engine::TextAlignment::Center);
      it = lootViews.insert_or_assign(loot.lootId, engine::Ref<engine::GameObject>(label)).first;
    }
    it->second->transform()->SetPosition(loot.position + Vector3(0.0f, ammo ? 0.3f : 0.7f, 0.0f));
  }
  for (auto it = lootViews.begin(); it != lootViews.end();) {
    if (lootSeen.count(it->first)) {
      ++it;
      continue;
    }
    if (engine::GameObject* label = it->second.get()) engine::Destroy(label);
    it = lootViews.erase(it);
  }
}

void QamAuthorityTrialRuntime::OnShot(const NetworkServerCombatShot& shot) {
  // Counts a hit only when the relay reports damage for an own shot. Update compares this time
  // with the same unscaled clock.
  if (shot.attackerId == ownId && shot.damage > 0.0f) lastHitAt = engine::Time::unscaledTime();
}

void QamAuthorityTrialRuntime::OnRejected(const std::string& reason) { error = reason; }

// ---------------------------------------------------------------------------------------------------------------
// Input.

void QamAuthorityTrialRuntime::SetMoveContact(int pointer, Vector2 direction, bool down) {
  // Each pointer has its own entry, so two held pads add up and lifting one leaves the other in
  // force. Releasing an unknown pointer does nothing.
  if (down)
    moveContacts[pointer] = direction;
  else
    moveContacts.erase(pointer);
}

void QamAuthorityTrialRuntime::SetFireContact(int pointer, bool down) {
  // A set instead of a flag, so firing goes on until the last pointer holding it is released.
  if (down)
    fireContacts.insert(pointer);
  else
    fireContacts.erase(pointer);
}

void QamAuthorityTrialRuntime::Look(Vector2 pixels) {
  yaw += pixels.x * kDragLookScale;
  // Positive pitch looks down, so a positive y lowers it. Yaw is not limited: it is used only as
  // an angle, where full turns make no difference.
  pitch = ClampPitch(pitch - pixels.y * kDragLookScale);
}

// Points the view from the eye point towards `point`. A point straight along +x gives yaw 90; one
// 10 away on the ground plane and 10 above the eye gives pitch -45 before the clamp.
void QamAuthorityTrialRuntime::AimAt(Vector3 point) {
  if (!actor) return;
  const Vector3 pivot = actor->transform()->position() + Vector3(0.0f, kEyeHeight, 0.0f);
  const Vector3 d = point - pivot;
  const float flat = std::sqrt(d.x * d.x + d.z * d.z);
  // A point on the eye itself has no direction, so the view stays as it was.
  if (flat <= 0.00001f && std::fabs(d.y) <= 0.00001f) return;
  yaw = std::atan2(d.x, d.z) * engine::Mathf::Rad2Deg;
  pitch = ClampPitch(-std::atan2(d.y, flat) * engine::Mathf::Rad2Deg);
}

// Forgets the held contacts and tells the driver to stop. On pause or loss of focus the release of
// a pointer may not be reported, and without this the actor could keep walking or firing.
void QamAuthorityTrialRuntime::ClearInput() {
  moveContacts.clear();
  fireContacts.clear();
  if (driver) driver->Move({0.0f, 0.0f});
}

void QamAuthorityTrialRuntime::OnApplicationPause(bool paused) {
  if (paused) ClearInput();
}

void QamAuthorityTrialRuntime::OnApplicationFocus(bool focused) {
  if (!focused) ClearInput();
}

void QamAuthorityTrialRuntime::Fire() {
  if (!driver || driver->ServerHealth() <= 0.0f || !view || !actor) return;
  // Yaw and pitch may have changed in this Update, while the camera is otherwise placed in
  // LateUpdate; without this call the ray would use the previous frame's view. SyncTransforms then
  // lets the raycast see objects moved since the last physics step.
  UpdateCamera();
  engine::Physics::SyncTransforms();
  const engine::Ray ray = view->ViewportPointToRay({0.5f, 0.5f, 0.0f});
  engine::RaycastHit hit;
  // Finds the point under the crosshair, or the point 260 along the ray when nothing is hit. The
  // extra 0.01 puts it just behind the surface, so a line from the eye crosses the surface instead
  // of ending on it.
  const Vector3 aim = engine::Physics::Raycast(ray, hit, kAimRange)
                          ? hit.point + ray.direction.normalized() * 0.01f
                          : ray.origin + ray.direction.normalized() * kAimRange;
  const Vector3 from = actor->transform()->position() + Vector3(0.0f, kEyeHeight, 0.0f);
  // The camera stands beside and behind the eye, so its own direction would miss the point found
  // above. The vector from the eye is passed instead, and it is not normalised here.
  driver->Fire(aim - from);
}

void QamAuthorityTrialRuntime::Pickup() {
  if (driver && !nearestLootId_.empty()) driver->Pickup(nearestLootId_);
}

void QamAuthorityTrialRuntime::Reload() {
  if (driver) driver->Reload();
}

void QamAuthorityTrialRuntime::Heal() {
  if (driver) driver->Heal();
}

// ---------------------------------------------------------------------------------------------------------------
// The frame.

bool QamAuthorityTrialRuntime::Online() const {
  // An open connection is not enough: authoritative combat must be enabled and the driver must
  // report a version of 0 or more. Until then Update sends no moves or shots.
  return transport && transport->IsConnected() && transport->AuthoritativeCombatEnabled() && driver &&
         driver->LastVersion() >= 0;
}

void QamAuthorityTrialRuntime::SetText(engine::Text* text, const std::string& value) { Builder::WriteText(text, value); }

void QamAuthorityTrialRuntime::Update() {
  FitSafeArea();
  // Everything below reads the driver. Without one, this is where the messages set by CreateRoom,
  // JoinRoom and ConnectStoredRoom become visible.
  if (!driver) {
    SetText(status.get(), "COMBAT TRIAL\n" + error);
    return;
  }
  const bool online = Online();
  const float health = driver->ServerHealth();
  std::string line = online ? "ONLINE" : "CONNECTING / DISCONNECTED";
  line += "   ROOM " + code + "\nPLAYERS " + std::to_string(RemoteCount() + 1);
  if (health <= 0.0f) line += "   ELIMINATED";
  SetText(status.get(), line);
  std::string stock = "HP " + engine::FormatFixed(health, 0) + "   AK74  " + std::to_string(driver->ServerAmmo()) +
                      " / " + std::to_string(driver->ServerReserve()) + "\nMEDKITS " +
                      std::to_string(driver->ServerMedkits());
  if (driver->ServerReloading()) stock += "   RELOADING";
  if (driver->ServerHealing()) stock += "   HEALING";
  SetText(inventory.get(), stock);

  Vector2 move{0.0f, 0.0f};
  // Opposite pads cancel out. The keys below are added to the same sum, so it can be longer than 1
  // until it is normalised.
  for (const auto& [pointer, direction] : moveContacts) move = move + direction;
  bool fireWanted = !fireContacts.empty();
  if (ReadDesktopInput) {
    using engine::Input;
    using engine::KeyCode;
    if (Input::GetMouseButton(1)) {
      yaw += Input::GetAxis("Mouse X") * kMouseLookScale;
      pitch = ClampPitch(pitch - Input::GetAxis("Mouse Y") * kMouseLookScale);
    }
    if (Input::GetMouseButton(0)) {
      // A click on a HUD widget must not fire a shot as well. Without an event system the click
      // counts as one on the world.
      engine::EventSystem* events = engine::EventSystem::current();
      if (!events || !events->IsPointerOverGameObject()) fireWanted = true;
    }
    if (Input::GetKeyDown(KeyCode::R)) Reload();
    if (Input::GetKeyDown(KeyCode::E)) Pickup();
    if (Input::GetKeyDown(KeyCode::H)) Heal();
    move.x += (Input::GetKey(KeyCode::D) ? 1.0f : 0.0f) - (Input::GetKey(KeyCode::A) ? 1.0f : 0.0f);
    move.y += (Input::GetKey(KeyCode::W) ? 1.0f : 0.0f) - (Input::GetKey(KeyCode::S) ? 1.0f : 0.0f);
  }
  const float now = engine::Time::unscaledTime();
  if (online && health > 0.0f) {
    // Spaces the moves by kMoveInterval whatever the frame rate. A zero move is sent as well,
    // which is how letting go of the keys stops the actor.
    if (now >= nextMove) {
      nextMove = now + kMoveInterval;
      Vector3 wish{move.x, 0.0f, move.y};
      // Right and forward together give (1, 0, 1), which becomes about 0.71 each, so diagonals are
      // no faster. A sum of almost nothing counts as standing still.
      wish = wish.magnitude() <= 0.00001f ? Vector3::zero() : wish.normalized();
      // Turned by yaw alone, so looking up or down does not shorten the step.
      const Vector3 world = engine::Quaternion::Euler(0.0f, yaw, 0.0f) * wish;
      driver->Move({world.x, world.z});
    }
    if (fireWanted && now >= nextFire) {
      nextFire = now + kFireInterval;
      Fire();
    }
  }
  // The nearest loot within reach (the first of equally near ones).
  nearestLootId_.clear();
  if (actor) {
    float best = std::numeric_limits<float>::infinity();
    const Vector3 at = actor->transform()->position();
    for (const auto& loot : driver->ServerLoot()) {
      const float distance = Vector3::Distance(loot.position, at);
      if (distance < kPickupReach && distance < best) {
        best = distance;
        nearestLootId_ = loot.lootId;
      }
    }
  }
  // One text serves both hints, and the pickup prompt takes precedence over a hit confirmation.
  if (!nearestLootId_.empty())
    SetText(hint.get(), "PICK UP  (E)");
  else if (now - lastHitAt <= kHitConfirmSeconds)
    SetText(hint.get(), "HIT CONFIRMED");
  else
    SetText(hint.get(), "");
}

void QamAuthorityTrialRuntime::LateUpdate() {
  // Exponential easing that does not depend on the frame rate: at 60 frames per second a figure
  // covers about 23% of the remaining way per frame, and two such steps equal one at 30 (about
  // 41%).
  const float blend = engine::Mathf::Clamp(1.0f - std::exp(-16.0f * engine::Time::unscaledDeltaTime()), 0.0f, 1.0f);
  for (auto& [id, remote] : remotes) {
    if (engine::GameObject* root = remote.root.get()) {
      const Vector3 p = root->transform()->position();
      root->transform()->SetPosition(Vector3::Lerp(p, remote.target, blend));
    }
  }
  // Runs before the labels are turned, so they copy this frame's camera rotation and face the view
  // squarely.
  UpdateCamera();
  if (view) {
    const engine::Quaternion facing = view->transform()->rotation();
    for (auto& [id, label] : lootViews)
      if (label) label->transform()->SetRotation(facing);
  }
}

void QamAuthorityTrialRuntime::UpdateCamera() {
  if (!actor || !view) return;
  // The body turns with yaw only and stays upright; pitch goes into the camera.
  actor->transform()->SetRotation(engine::Quaternion::Euler(0.0f, yaw, 0.0f));
  const Vector3 pivot = actor->transform()->position() + Vector3(0.0f, kEyeHeight, 0.0f);
  const engine::Quaternion rotation = engine::Quaternion::Euler(pitch, yaw, 0.0f);
  const Vector3 offset = rotation * kCameraOffset;
  Vector3 position = pivot + offset;
  engine::RaycastHit hit;
  const float length = offset.magnitude();
  // Keeps the camera on the near side of whatever stands between it and the eye. A hit at distance
  // 2 puts it at 1.85; one closer than 0.15 puts it on the eye point, not beyond it.
  if (length > 0.0f && engine::Physics::Raycast(engine::Ray(pivot, offset / length), hit, length))
    position = pivot + (offset / length) * std::max(0.0f, hit.distance - 0.15f);
  view->transform()->SetPosition(position);
  // Looks at a point 25 ahead of the eye, so the centre of the screen meets the eye's line there
  // although the camera stands to the side. Pulling the camera in does not change that point.
  view->transform()->LookAt(pivot + rotation * Vector3(0.0f, 0.0f, 25.0f), Vector3::up());
}

void QamAuthorityTrialRuntime::FitSafeArea() {
  if (!safeRoot) return;
  const float w = static_cast<float>(engine::Screen::width());
  const float h = static_cast<float>(engine::Screen::height());
  // A screen without size would cause a division by zero below.
  if (w <= 0.0f || h <= 0.0f) return;
  const engine::Rect area = engine::Screen::safeArea();
  // Turns pixels into fractions of the screen: an area from 100 to 2300 on a width of 2400 gives
  // anchors of about 0.042 and 0.958. Update repeats this each frame, so a resize or rotation is
  // followed.
  safeRoot->SetAnchorMin({area.x / w, area.y / h});
  safeRoot->SetAnchorMax({(area.x + area.width) / w, (area.y + area.height) / h});
}

// ---------------------------------------------------------------------------------------------------------------
// Builders.

engine::Text* QamAuthorityTrialRuntime::Label(std::string_view name, std::string_view value, Vector2 min, Vector2 max,
                                              int size) {
  // New widgets go below safeRoot, which BuildHud points at the room panel for a while to fill it.
  engine::Text* text = Builder::CreateText(safeRoot ? safeRoot->transform() : hud->transform(), name, value, size,
                                           engine::TextAnchor::MiddleCenter, engine::Color::white());
  Anchor(text->rectTransform(), min, max);
  return text;
}

engine::GameObject* QamAuthorityTrialRuntime::Button(std::string_view name, Vector2 min, Vector2 max,
                                                     std::function<void()> click) {
  engine::Image* image =
      Builder::CreateImage(safeRoot ? safeRoot->transform() : hud->transform(), name, kButtonColour, true);
  Anchor(image->rectTransform(), min, max);
  auto button = image->gameObject()->AddComponent<engine::Button>();
  button->SetTargetGraphic(image);
  // With an empty `click` no handler is added; BuildHud gives the hold pads and the look area a
  // component of their own instead.
  if (click) button->onClick.Add(this, [click] { click(); });
  engine::Text* text = Builder::CreateText(image->transform(), std::string(name) + "Label", name, 26,
                                           engine::TextAnchor::MiddleCenter, engine::Color::white());
  Anchor(text->rectTransform(), {0.0f, 0.0f}, {1.0f, 1.0f});
  return image->gameObject();
}

void QamAuthorityTrialRuntime::BuildHud() {
  // Start and Attach both call this; whichever comes first builds the HUD.
  if (hud) return;
  hud = Builder::CreateCanvas("AuthorityHud", 0, true, false, transform());
  safeRoot = Builder::CreateRect(hud->transform(), "AuthoritySafeArea");
  Anchor(safeRoot.get(), {0.0f, 0.0f}, {1.0f, 1.0f});
  // Added only when the scene has none, so an existing event system stays the one in charge.
  if (!engine::FindObjectOfType<engine::EventSystem>(true)) {
    engine::GameObject* events = engine::GameObject::Create("AuthorityEventSystem");
    events->AddComponent<engine::EventSystem>();
    events->AddComponent<engine::StandaloneInputModule>();
  }
  status = Label("Connection", "", {0.02f, 0.85f}, {0.30f, 0.97f}, 26);
  inventory = Label("Inventory", "", {0.35f, 0.04f}, {0.65f, 0.14f}, 28);
  hint = Label("Hint", "", {0.35f, 0.30f}, {0.65f, 0.36f}, 28);
  Label("Crosshair", "+", {0.48f, 0.47f}, {0.52f, 0.53f}, 40);
  Label("Controls", kControlsText, {0.30f, 0.90f}, {0.75f, 0.96f}, 20);
  Button("LEAVE", {0.88f, 0.90f}, {0.98f, 0.96f}, [this] { Leave(); });
  struct Hold {
    const char* name;
    Vector2 min, max, move;
    bool fire;
  };
  const Hold holds[] = {
      {"UP", {0.10f, 0.23f}, {0.17f, 0.30f}, {0, 1}, false},
      {"DOWN", {0.10f, 0.07f}, {0.17f, 0.14f}, {0, -1}, false},
      {"LEFT", {0.025f, 0.15f}, {0.095f, 0.22f}, {-1, 0}, false},
      {"RIGHT", {0.175f, 0.15f}, {0.245f, 0.22f}, {1, 0}, false},
      {"FIRE", {0.85f, 0.23f}, {0.97f, 0.35f}, {0, 0}, true},
  };
  for (const Hold& h : holds) {
    // These pads act for as long as they are held, which a click callback can't tell. For the
    // pads, y is forward: Update maps it to z.
    auto contact = Button(h.name, h.min, h.max, nullptr)->AddComponent<AuthorityTrialContact>();
    contact->owner = this;
    contact->move = h.move;
    contact->fire = h.fire;
  }
  Button("RELOAD", {0.75f, 0.11f}, {0.86f, 0.18f}, [this] { Reload(); });
  Button("PICK UP", {0.87f, 0.11f}, {0.98f, 0.18f}, [this] { Pickup(); });
  Button("HEAL", {0.75f, 0.03f}, {0.86f, 0.10f}, [this] { Heal(); });
  engine::GameObject* look = Button("DRAG TO LOOK", {0.73f, 0.43f}, {0.98f, 0.70f}, nullptr);
  // A transparent image does not darken the middle of the view. The label is a separate text and
  // keeps its own colour.
  look->GetComponent<engine::Image>()->SetColor({0.0f, 0.0f, 0.0f, 0.0f});
  look->AddComponent<AuthorityTrialLook>()->owner = this;

  engine::RectTransform* panel = Builder::CreateRect(safeRoot->transform(), "RoomControls");
  Anchor(panel, {0.0f, 0.0f}, {1.0f, 1.0f});
  // Attach hides this one object to take the create, join and code widgets off the screen
  // together.
  roomPanel = panel->gameObject();
  // Must be put back at the end: FitSafeArea sets the anchors of whatever safeRoot points to, and
  // later widgets would land in the panel.
  engine::RectTransform* root = safeRoot.get();
  safeRoot = panel;  // the next widgets live in the panel
  Button("CREATE TRIAL", {0.36f, 0.57f}, {0.64f, 0.65f}, [this] { CreateRoom(); });
  Button("JOIN TRIAL", {0.36f, 0.35f}, {0.64f, 0.43f}, [this] { JoinRoom(); });
  engine::Image* field = Builder::CreateImage(panel->transform(), "RoomCode", {0.12f, 0.14f, 0.17f, 1.0f}, true);
  Anchor(field->rectTransform(), {0.36f, 0.46f}, {0.64f, 0.54f});
  engine::Text* fieldText = Builder::CreateText(field->transform(), "RoomCodeText", "", 32,
                                                engine::TextAnchor::MiddleCenter, engine::Color::white());
  Anchor(fieldText->rectTransform(), {0.0f, 0.0f}, {1.0f, 1.0f});
  auto input = field->gameObject()->AddComponent<engine::InputField>();
  input->SetTargetGraphic(field);
  input->SetTextComponent(fieldText);
  input->SetCharacterLimit(kRoomCodeLength);
  roomCode = input.get();
  safeRoot = root;
}

void QamAuthorityTrialRuntime::BuildArena() {
  arena = engine::GameObject::Create("AuthorityArena", transform());
  const auto asphalt = engine::Resources::Load<engine::Material>("QAM/Cinematic/AsphaltGround");
  const auto concrete = engine::Resources::Load<engine::Material>("QAM/Authority/ConcretePBR");
  // Centred 0.1 below zero and 0.2 thick, so with a unit cube its top lies at height 0.
  Box("FlatGround", {0.0f, -0.1f, 0.0f}, {128.0f, 0.2f, 128.0f}, asphalt);
  Box("ServerCover", {10.0f, 1.5f, 10.0f}, {4.0f, 3.0f, 4.0f}, concrete);
  engine::GameObject* sunObject = engine::GameObject::Create("TrialSun", arena->transform());
  sunObject->transform()->SetRotation(engine::Quaternion::Euler(45.0f, -35.0f, 0.0f));
  auto sun = sunObject->AddComponent<engine::Light>();
  sun->SetType(engine::LightType::Directional);
  sun->SetIntensity(1.1f);
  sun->SetShadows(engine::LightShadows::Soft);
  engine::RenderSettings::SetSun(sun.get());
  engine::RenderSettings::SetAmbientLight({0.6f, 0.63f, 0.68f, 1.0f});
  // A child of the arena, so Detach removes the camera and its listener too, and the next Attach
  // starts with new ones.
  engine::GameObject* cameraObject = engine::GameObject::Create("AuthorityCamera", arena->transform());
  cameraObject->SetTag("MainCamera");
  auto camera = cameraObject->AddComponent<engine::Camera>();
  camera->SetClearFlags(engine::CameraClearFlags::Skybox);
  camera->SetFieldOfView(55.0f);
  camera->SetNearClipPlane(0.1f);
  camera->SetFarClipPlane(180.0f);
  cameraObject->AddComponent<engine::AudioListener>();
  view = camera.get();
}

engine::GameObject* QamAuthorityTrialRuntime::Box(std::string_view name, Vector3 position, Vector3 scale,
                                                  const std::shared_ptr<engine::Material>& material) {
  engine::GameObject* box = engine::Primitive::Create(engine::PrimitiveType::Cube);
  box->SetName(std::string(name));
  // Parented to the arena so that Detach removes the box with it; the position set afterwards is
  // in world space.
  box->transform()->SetParent(arena->transform(), false);
  box->transform()->SetPosition(position);
  box->transform()->SetLocalScale(scale);
  // If the material could not be loaded, the box keeps the one the primitive came with.
  if (material)
    if (auto* renderer = box->GetComponent<engine::Renderer>()) renderer->SetSharedMaterial(material);
  return box;
}

engine::GameObject* QamAuthorityTrialRuntime::Model(engine::Transform* parent, std::string_view name) {
  const engine::TemplateRef source = engine::Resources::LoadTemplate(kOperatorModel);
  // Without the model an empty object of the same name stands in, so the trial can run without the
  // asset.
  engine::GameObject* figure =
      source ? engine::Instantiate(source, parent) : engine::GameObject::Create(std::string(name), parent);
  if (!figure) return nullptr;
  figure->SetName(std::string(name));
  figure->transform()->SetLocalPosition(Vector3::zero());
  const auto renderers = figure->GetComponentsInChildren<engine::Renderer>(true);
  if (!renderers.empty()) {
    // Joins the world bounds of all renderers. It measures again on each call, because the scaling
    // below changes them.
    auto united = [&] {
      engine::Bounds b = renderers.front()->bounds();
      for (std::size_t i = 1; i < renderers.size(); ++i) b.Encapsulate(renderers[i]->bounds());
      return b;
    };
    // The lower limit keeps a flat or empty model from dividing by zero: the factor is at most 18.
    // A model 0.9 high gets a factor of 2.
    const float height = std::max(united().size().y, 0.1f);
    const float factor = kFigureHeight / height;
    figure->transform()->SetLocalScale(figure->transform()->localScale() * factor);
    const engine::Bounds fitted = united();
    // Middle of the underside after scaling. Moving it onto the parent's position stands the feet
    // there wherever the model has its pivot: an underside 0.9 below the parent lifts the figure
    // by 0.9.
    const Vector3 bottom{fitted.center.x, fitted.center.y - fitted.extents.y, fitted.center.z};
    const Vector3 anchor = parent ? parent->position() : Vector3::zero();
    figure->transform()->SetPosition(figure->transform()->position() + (anchor - bottom));
  }
  // The model's own colliders would stop the aim and camera rays, which pass close to the local
  // figure. Remote players are hit through the box from ApplyState instead.
  for (auto* collider : figure->GetComponentsInChildren<engine::Collider>(true)) collider->SetEnabled(false);
  // Multiplied onto the model's own rotation, so that rotation is kept and a half turn is added to
  // it.
  figure->transform()->SetLocalRotation(figure->transform()->localRotation() *
                                        engine::Quaternion::Euler(0.0f, 180.0f, 0.0f));
  return figure;
}

}  // namespace Zor::Networking
