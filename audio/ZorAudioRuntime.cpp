/*
 * Plays music, ambience, engine and wind loops and one-shot effects from one persistent object
 * with six non-spatial child sources. Sounds start in two ways: handlers react to events of
 * weapons, inventory, vitals and match manager, while Update polls the local player and compares
 * the present state with the last frame's. Every 0.5 s a binding pass looks for new objects to
 * listen to, and a scene load drops the old bindings and resets the loops. In Update the movement
 * step has to precede the drop step, because it reads previousParachuting before the drop step
 * overwrites it.
 */
#include "audio/ZorAudioRuntime.h"

#include <algorithm>
#include <string>

#include "engine/core/PlayerPrefs.h"
#include "engine/core/Resources.h"
#include "engine/core/Singleton.h"
#include "engine/math/Mathf.h"
#include "engine/text/Text.h"
#include "match/DropPlanePassenger.h"
#include "match/MatchParticipant.h"
#include "match/ParachuteController.h"
#include "match/SafeZoneController.h"
#include "player/HitscanWeapon.h"
#include "player/PlayerVitals.h"
#include "player/StarterVehicleInput.h"
#include "player/ThirdPersonMotor.h"

namespace Zor::Audio {
namespace {

using BattleRoyale::MatchManager;
using BattleRoyale::MatchParticipant;

// Volumes handed to the effects source.
constexpr float kClickVolume = 0.6f;
constexpr float kConfirmVolume = 0.72f;
constexpr float kBackVolume = 0.62f;
constexpr float kEmptyVolume = 0.64f;
constexpr float kLocalShotVolume = 0.94f;
// Other shooters are heard from the shot's origin, while the local shot goes through the
// non-spatial effects source.
constexpr float kOtherShotVolume = 0.58f;
constexpr float kReloadVolume = 0.82f;
constexpr float kSwitchVolume = 0.32f;
constexpr float kPickupVolume = 0.68f;
constexpr float kHealVolume = 0.76f;
constexpr float kJumpVolume = 0.62f;
constexpr float kPlaneJumpVolume = 0.82f;
constexpr float kLandVolume = 0.76f;
constexpr float kParachuteLandVolume = 0.92f;
constexpr float kParachuteOpenVolume = 0.86f;
constexpr float kWarningVolume = 0.68f;
constexpr float kStingerVolume = 0.92f;
constexpr float kWalkStepVolume = 0.37f;
constexpr float kRunStepVolume = 0.48f;
// Loop levels and fade rates (per second of unscaled time).
constexpr float kPlaneLevel = 0.34f;
constexpr float kWindLevel = 0.28f;
constexpr float kVehicleLevel = 0.26f;
// Level divided by rate gives the time of a full fade: the plane needs 0.34 / 0.7, about 0.49 s,
// and the wind 0.28 / 0.8 = 0.35 s.
constexpr float kPlaneFade = 0.7f;
constexpr float kWindFade = 0.8f;
constexpr float kVehicleFade = 0.8f;
// Timing.
constexpr float kBindInterval = 0.5f;
constexpr float kWalkStepInterval = 0.43f;
constexpr float kRunStepInterval = 0.28f;
// Horizontal speeds in units per second. Both are compared with ">", so exactly 0.7 makes no step
// and exactly 5.5 still counts as walking.
constexpr float kStepSpeed = 0.7f;
constexpr float kRunSpeed = 5.5f;
constexpr float kWarningInterval = 3.2f;

// A switch that was never saved counts as on, and a stored value other than 1 counts as off.
bool SwitchOn(std::string_view key) { return engine::PlayerPrefs::GetInt(key, 1) == 1; }

}  // namespace

engine::Ref<ZorAudioRuntime> ZorAudioRuntime::Instance() { return engine::Singleton<ZorAudioRuntime>::Get(); }

bool ZorAudioRuntime::MusicEnabled() { return SwitchOn(MusicKey); }
bool ZorAudioRuntime::SfxEnabled() { return SwitchOn(SfxKey); }

// Does nothing without a running application or when a service exists, so a repeated call adds no
// second object. The new component takes the instance slot in its own Awake.
void ZorAudioRuntime::Bootstrap() {
  if (!engine::Application::Current() || Instance()) return;
  engine::GameObject::Create(std::string(ObjectName))->AddComponent<ZorAudioRuntime>();
}

// Brings the sources in line with the saved switches; call it after a switch changes. Sources are
// muted rather than stopped, so a loop runs on in silence and is heard again from wherever it has
// got to.
void ZorAudioRuntime::ApplySettings() {
  auto service = Instance();
  if (!service) return;
  const bool music = MusicEnabled();
  const bool sfx = SfxEnabled();
  if (auto* s = service->musicSource.get()) s->SetMute(!music);
  for (const auto* ref : {&service->ambienceSource, &service->effectsSource, &service->planeSource,
                          &service->windSource, &service->vehicleSource}) {
    if (auto* s = ref->get()) s->SetMute(!sfx);
  }
  if (music) EnsureLoopPlaying(service->musicSource.get());
  if (sfx) {
    // The effects source is left out here because it carries one-shots and has no loop to restart.
    for (const auto* ref :
         {&service->ambienceSource, &service->planeSource, &service->windSource, &service->vehicleSource}) {
      EnsureLoopPlaying(ref->get());
    }
  }
}

// Common path for the non-spatial one-shots. A missing clip arrives as null and ends here, so
// callers need no check of their own. The switch is read on each call, so turning effects off
// silences the very next sound.
void ZorAudioRuntime::Play(const std::shared_ptr<engine::AudioClip>& clip, float volume) {
  auto service = Instance();
  if (!service || !SfxEnabled() || !clip) return;
  if (auto* source = service->effectsSource.get()) source->PlayOneShot(clip, engine::Mathf::Clamp01(volume));
}

// The clips belong to the instance, so this and the other static entry points do nothing until the
// service exists.
void ZorAudioRuntime::PlayUiClick() {
  if (auto s = Instance()) Play(s->clickClip, kClickVolume);
}
void ZorAudioRuntime::PlayUiConfirm() {
  if (auto s = Instance()) Play(s->confirmClip, kConfirmVolume);
}
void ZorAudioRuntime::PlayUiBack() {
  if (auto s = Instance()) Play(s->backClip, kBackVolume);
}
// Shares the click clip with PlayUiClick and differs in volume alone.
void ZorAudioRuntime::PlayActionTap() {
  if (auto s = Instance()) Play(s->clickClip, kActionTapVolume);
}
void ZorAudioRuntime::PlayEmptyWeapon() {
  if (auto s = Instance()) Play(s->emptyClip, kEmptyVolume);
}

// The source sits on a child of the service's object, so it lives as long as the persistent parent
// and is carried across scene loads with it. A spatial blend of 0 makes its loudness independent
// of where the listener stands.
engine::AudioSource* ZorAudioRuntime::CreateSource(engine::GameObject* parent, std::string_view sourceName, bool loop,
                                                   float volume) {
  auto* go = engine::GameObject::Create(std::string(sourceName), parent->transform());
  auto* source = go->AddComponent<engine::AudioSource>().get();
  source->SetLoop(loop);
  source->SetPlayOnAwake(false);
  source->SetSpatialBlend(0.0f);
  source->SetVolume(volume);
  return source;
}

// A missing asset costs one error line and yields null; the service goes on with that one sound
// silent.
std::shared_ptr<engine::AudioClip> ZorAudioRuntime::Load(std::string_view name) {
  auto clip = engine::Resources::Load<engine::AudioClip>(std::string(ClipFolder) + std::string(name));
  if (!clip) engine::Log::Error("QAM audio asset missing; sound disabled: " + std::string(name));
  return clip;
}

void ZorAudioRuntime::SetLoopClip(engine::AudioSource* source, const std::shared_ptr<engine::AudioClip>& clip,
                                  float volume) {
  if (!source) return;
  // A source that already holds this clip is not stopped, so the music plays on across a scene
  // change and just its volume moves.
  if (source->clip() != clip) {
    source->Stop();
    source->SetClip(clip);
  }
  source->SetVolume(volume);
  EnsureLoopPlaying(source);
}

// The isPlaying check keeps repeated calls from restarting a loop, which matters because scene
// loads and settings changes both come through here.
void ZorAudioRuntime::EnsureLoopPlaying(engine::AudioSource* source) {
  if (source && source->clip() && !source->isPlaying()) source->Play();
}

void ZorAudioRuntime::Awake() {
  // A copy that loses the slot leaves with subscribed_ still false, which tells OnDestroy that it
  // has nothing to undo.
  if (!engine::Singleton<ZorAudioRuntime>::ClaimPersistent(this)) return;
  engine::GameObject* self = gameObject();
  musicSource = CreateSource(self, "QAM_Music", true, 0.3f);
  ambienceSource = CreateSource(self, "QAM_Ambience", true, 0.15f);
  effectsSource = CreateSource(self, "QAM_Effects", false, 0.78f);
  // The three engine and wind loops start at volume 0 and keep running silently; UpdateDropAudio
  // makes them heard by fading the volume alone.
  planeSource = CreateSource(self, "QAM_PlaneEngine", true, 0.0f);
  windSource = CreateSource(self, "QAM_ParachuteWind", true, 0.0f);
  vehicleSource = CreateSource(self, "QAM_VehicleEngine", true, 0.0f);
  lobbyTheme = Load("qam_lobby_theme");
  matchAmbience = Load("qam_match_ambience");
  shotClip = Load("qam_rifle_shot");
  reloadClip = Load("qam_reload");
  emptyClip = Load("qam_empty");
  clickClip = Load("qam_ui_click");
  confirmClip = Load("qam_ui_confirm");
  backClip = Load("qam_ui_back");
  footstepOne = Load("qam_footstep_sand_01");
  footstepTwo = Load("qam_footstep_sand_02");
  jumpClip = Load("qam_jump");
  landClip = Load("qam_land");
  pickupClip = Load("qam_pickup");
  healClip = Load("qam_heal");
  damageClip = Load("qam_damage");
  parachuteOpenClip = Load("qam_parachute_open");
  warningClip = Load("qam_zone_warning");
  victoryClip = Load("qam_victory");
  defeatClip = Load("qam_defeat");
  // These clips stay fixed for the life of the service, whereas music and ambience get theirs in
  // ConfigureScene.
  planeSource->SetClip(Load("qam_plane_engine_loop"));
  windSource->SetClip(Load("qam_parachute_wind_loop"));
  vehicleSource->SetClip(Load("qam_vehicle_engine_loop"));
  engine::SceneManager::sceneLoaded().Add(this, &ZorAudioRuntime::HandleSceneLoaded);
  subscribed_ = true;
  // The active scene was loaded before the subscription above, so it is configured by hand. This
  // comes last because it needs the sources and clips.
  ConfigureScene(engine::SceneManager::GetActiveScene());
}

void ZorAudioRuntime::OnDestroy() {
  if (!subscribed_) return;  // a copy that never took the slot
  engine::SceneManager::sceneLoaded().Remove(this, &ZorAudioRuntime::HandleSceneLoaded);
  subscribed_ = false;
  UnbindPlayer();
  UnbindMatch();
  engine::Singleton<ZorAudioRuntime>::Release(this);
}

void ZorAudioRuntime::HandleSceneLoaded(engine::Scene scene, engine::LoadSceneMode /*mode*/) { ConfigureScene(scene); }

// Starts a scene afresh: the result stinger may play again, old bindings are dropped and the loops
// get this scene's levels. A scene not named "Lobby", in whatever case, gets the match mix of
// quiet music and fuller ambience.
void ZorAudioRuntime::ConfigureScene(engine::Scene scene) {
  resultPlayed = false;
  boundWeapons.clear();  // the weapons of the previous scene are gone
  UnbindPlayer();
  UnbindMatch();
  const bool lobby = engine::EqualsIgnoreCase(scene.name(), "Lobby");
  SetLoopClip(musicSource.get(), lobbyTheme, lobby ? 0.3f : 0.1f);
  SetLoopClip(ambienceSource.get(), matchAmbience, lobby ? 0.035f : 0.16f);
  // Cuts engine and wind at once instead of fading, so no noise from the previous scene trails
  // into this one.
  for (const auto* ref : {&vehicleSource, &windSource, &planeSource}) {
    if (auto* s = ref->get()) s->SetVolume(0.0f);
  }
  for (const auto* ref : {&planeSource, &windSource, &vehicleSource}) EnsureLoopPlaying(ref->get());
  ApplySettings();
  // Binds now rather than leaving the new scene unheard until the next periodic pass.
  BindRuntimeObjects();
}

void ZorAudioRuntime::Update() {
  // Unscaled time keeps the binding pass, steps and fades going at their normal rate when game
  // time is slowed or paused.
  const float now = engine::Time::unscaledTime();
  if (now >= nextBind) {
    nextBind = now + kBindInterval;
    BindRuntimeObjects();
  }
  UpdateMovementAudio();
  UpdateDropAudio();
  UpdateZoneAudio();
}

// Compares what the scene holds with what is bound and rebinds on a difference, so an unchanged
// player or match does not get its handlers twice. A local player that first appears after the
// scene load is picked up within about half a second.
void ZorAudioRuntime::BindRuntimeObjects() {
  BindWeapons();
  MatchParticipant* local = FindLocalParticipant();
  if (local != localParticipant.get()) BindPlayer(local);
  auto* manager = engine::FindObjectOfType<MatchManager>();
  if (manager != matchManager.get()) BindMatch(manager);
  // Has to follow BindPlayer, which clears safeZone through UnbindPlayer; looked up earlier, the
  // zone would be lost again until the next pass.
  if (!safeZone) safeZone = engine::FindObjectOfType<BattleRoyale::SafeZoneController>();
}

void ZorAudioRuntime::BindWeapons() {
  for (Combat::HitscanWeapon* weapon : engine::FindObjectsOfType<Combat::HitscanWeapon>()) {
    // insert reports false for an id already in the set, so a weapon met again on a later pass is
    // not hooked a second time.
    if (!boundWeapons.insert(weapon->GetInstanceID()).second) continue;
    // Never removed: each handler is bound to this service and ends with the weapon or the service.
    const engine::Ref<Combat::HitscanWeapon> ref(weapon);
    // Ownership is tested when the event fires, not here, so a weapon that changes hands is judged
    // by its present holder. The Ref is resolved at that moment too, and IsLocalWeapon accepts
    // null.
    weapon->ShotFired.Add(this, [this, ref](engine::Vector3 origin, engine::Vector3) { PlayWeaponShot(ref, origin); });
    weapon->ReloadStarted.Add(this, [this, ref] {
      if (IsLocalWeapon(ref.get())) Play(reloadClip, kReloadVolume);
    });
    weapon->DryFired.Add(this, [this, ref] {
      if (IsLocalWeapon(ref.get())) Play(emptyClip, kEmptyVolume);
    });
  }
}

MatchParticipant* ZorAudioRuntime::FindLocalParticipant() {
  for (MatchParticipant* p : engine::FindObjectsOfType<MatchParticipant>()) {
    if (p->IsLocalPlayer()) return p;
  }
  return nullptr;
}

// Unbinds first, so passing null simply lets the old player go. A component the player lacks
// leaves its Ref empty, and the code that uses it checks for that.
void ZorAudioRuntime::BindPlayer(MatchParticipant* participant) {
  UnbindPlayer();
  localParticipant = participant;
  if (!participant) return;
  engine::GameObject* go = participant->gameObject();
  inventory = go->GetComponent<Inventory::PlayerInventory>();
  vitals = go->GetComponent<Player::PlayerVitals>();
  motor = go->GetComponent<Player::ThirdPersonMotor>();
  passenger = go->GetComponent<BattleRoyale::DropPlanePassenger>();
  parachute = go->GetComponent<BattleRoyale::ParachuteController>();
  vehicleInput = go->GetComponent<Vehicles::StarterVehicleInput>();
  // Seeded from the present state, so binding itself plays nothing.
  previousPosition = participant->transform()->position();
  previousGrounded = motor && motor->IsGrounded();
  previousAboard = passenger && passenger->IsAboard();
  previousParachuting = parachute && parachute->IsActive();
  previousParachuteOpen = parachute && parachute->IsOpen();
  if (auto* inv = inventory.get()) {
    inv->ItemPickedUp.Add(this, &ZorAudioRuntime::HandlePickup);
    inv->MedkitUsed.Add(this, &ZorAudioRuntime::HandleHeal);
    inv->WeaponSwitched.Add(this, &ZorAudioRuntime::HandleWeaponSwitch);
  }
  if (auto* v = vitals.get()) {
    v->Damaged.Add(this, &ZorAudioRuntime::HandleDamage);
    v->Died.Add(this, &ZorAudioRuntime::HandleLocalDeath);
  }
}

// Handlers come off before the Refs are reset, since the Refs are the way to reach the events.
// safeZone is cleared as well, and BindRuntimeObjects finds it again.
void ZorAudioRuntime::UnbindPlayer() {
  if (auto* inv = inventory.get()) {
    inv->ItemPickedUp.Remove(this, &ZorAudioRuntime::HandlePickup);
    inv->MedkitUsed.Remove(this, &ZorAudioRuntime::HandleHeal);
    inv->WeaponSwitched.Remove(this, &ZorAudioRuntime::HandleWeaponSwitch);
  }
  if (auto* v = vitals.get()) {
    v->Damaged.Remove(this, &ZorAudioRuntime::HandleDamage);
    v->Died.Remove(this, &ZorAudioRuntime::HandleLocalDeath);
  }
  localParticipant.reset();
  inventory.reset();
  vitals.reset();
  motor.reset();
  passenger.reset();
  parachute.reset();
  vehicleInput.reset();
  safeZone.reset();
}

void ZorAudioRuntime::BindMatch(MatchManager* manager) {
  UnbindMatch();
  matchManager = manager;
  if (!manager) return;
  // Several of these events can report the same ending; PlayResult lets the first one through and
  // ignores the rest.
  manager->MatchWon.Add(this, &ZorAudioRuntime::HandleMatchWon);
  manager->ParticipantEliminated.Add(this, &ZorAudioRuntime::HandleParticipantEliminated);
  manager->PhaseChanged.Add(this, &ZorAudioRuntime::HandleMatchPhase);
}

void ZorAudioRuntime::UnbindMatch() {
  if (auto* manager = matchManager.get()) {
    manager->MatchWon.Remove(this, &ZorAudioRuntime::HandleMatchWon);
    manager->ParticipantEliminated.Remove(this, &ZorAudioRuntime::HandleParticipantEliminated);
    manager->PhaseChanged.Remove(this, &ZorAudioRuntime::HandleMatchPhase);
  }
  matchManager.reset();
}

// A weapon with no participant above it counts as not local, so its shot is played at its origin.
bool ZorAudioRuntime::IsLocalWeapon(const Combat::HitscanWeapon* weapon) {
  if (!weapon) return false;
  const auto* owner = weapon->GetComponentInParent<MatchParticipant>(true);
  return owner && owner->IsLocalPlayer();
}

void ZorAudioRuntime::PlayWeaponShot(const engine::Ref<Combat::HitscanWeapon>& weapon, const engine::Vector3& origin) {
  // Checked here because PlayClipAtPoint does not pass through Play and its gates.
  if (!SfxEnabled() || !shotClip) return;
  if (IsLocalWeapon(weapon.get())) {
    Play(shotClip, kLocalShotVolume);
  } else {
    engine::AudioSource::PlayClipAtPoint(shotClip, origin, kOtherShotVolume);
  }
}

void ZorAudioRuntime::HandlePickup(Inventory::PlayerInventory::Item /*item*/) { Play(pickupClip, kPickupVolume); }
void ZorAudioRuntime::HandleHeal() { Play(healClip, kHealVolume); }
void ZorAudioRuntime::HandleDamage(float amount) {
  // Louder for heavier hits, within limits: 5 damage gives 0.40 and is raised to 0.42, 20 gives
  // 0.55, and 60 gives 0.95 and is cut to 0.82.
  Play(damageClip, std::clamp(amount / 100.0f + 0.35f, 0.42f, 0.82f));
}
// Reuses the menu's confirm clip at less than half its menu volume.
void ZorAudioRuntime::HandleWeaponSwitch() { Play(confirmClip, kSwitchVolume); }

void ZorAudioRuntime::HandleLocalDeath() { PlayResult(false); }

void ZorAudioRuntime::HandleParticipantEliminated(MatchParticipant* participant, int /*placement*/) {
  if (participant && participant->IsLocalPlayer()) PlayResult(false);
}

void ZorAudioRuntime::HandleMatchWon(MatchParticipant* winner) {
  if (winner && winner->IsLocalPlayer()) PlayResult(true);
}

void ZorAudioRuntime::HandleMatchPhase(MatchManager::MatchPhase phase) {
  if (phase != MatchManager::MatchPhase::Finished) return;
  const MatchParticipant* local = localParticipant.get();
  // Victory needs a local player who is alive and placed first; with no local player bound the
  // result is a defeat.
  PlayResult(local && local->IsAlive() && local->Placement() == 1);
}

void ZorAudioRuntime::PlayResult(bool victory) {
  // One result per scene: a local death plays the defeat stinger, and the Finished phase that
  // follows adds nothing. ConfigureScene clears the flag.
  if (resultPlayed) return;
  resultPlayed = true;  // a stinger silenced by the effects switch still counts
  Play(victory ? victoryClip : defeatClip, kStingerVolume);
}

// Derives jump, landing and footsteps from the change since the last frame, and does nothing
// unless the player has all four components.
void ZorAudioRuntime::UpdateMovementAudio() {
  auto* participant = localParticipant.get();
  auto* m = motor.get();
  auto* pass = passenger.get();
  auto* chute = parachute.get();
  if (!participant || !m || !pass || !chute) return;
  const engine::Vector3 position = participant->transform()->position();
  const float dt = engine::Time::unscaledDeltaTime();
  float speed = 0.0f;
  // A frame of 1 ms or less counts as speed 0, which avoids dividing by almost nothing;
  // previousPosition still moves on below.
  if (dt > 0.001f) {
    const engine::Vector3 moved = position - previousPosition;
    // Height is left out, so falling does not count as walking. Moving 0.1 in 0.02 s gives 5, a
    // walk; 0.12 gives 6, a run.
    speed = engine::Vector3(moved.x, 0.0f, moved.z).magnitude() / dt;
  }
  previousPosition = position;
  const bool dropping = pass->IsAboard() || chute->IsActive();
  const bool grounded = m->IsGrounded();
  if (previousGrounded && !dropping && !grounded) Play(jumpClip, kJumpVolume);  // also walking off a ledge
  const bool onFoot = grounded && !dropping;
  // previousParachuting still holds the last frame's value here. A parachute landing is left to
  // UpdateDropAudio, which plays the same clip louder; without this test both would sound.
  if (onFoot && !previousGrounded && !previousParachuting) Play(landClip, kLandVolume);
  const float now = engine::Time::unscaledTime();
  if (onFoot && speed > kStepSpeed && now >= nextFootstep) {
    const bool running = speed > kRunSpeed;
    // Changing pace does not shorten a wait already set; the new interval applies from the next
    // step on.
    nextFootstep = now + (running ? kRunStepInterval : kWalkStepInterval);
    Play(alternateFootstep ? footstepOne : footstepTwo, running ? kRunStepVolume : kWalkStepVolume);
    alternateFootstep = !alternateFootstep;
  }
  // Stores onFoot rather than grounded, so a player standing in the plane counts as off the ground
  // and leaving it does not set off the ordinary jump sound.
  previousGrounded = onFoot;
}

// Fades the three loops towards their targets and plays the sounds of leaving the plane, opening
// the parachute and landing with it. A missing component reads as false, so its loop fades to
// silence.
void ZorAudioRuntime::UpdateDropAudio() {
  const auto* pass = passenger.get();
  const auto* chute = parachute.get();
  const auto* vehicle = vehicleInput.get();
  const bool aboard = pass && pass->IsAboard();
  const bool parachuting = chute && chute->IsActive();
  const bool open = chute && chute->IsOpen();
  const float dt = engine::Time::unscaledDeltaTime();
  const auto fade = [dt](engine::AudioSource* source, float target, float rate) {
    // Moves by at most rate times dt: at 0.7 per second a 0.02 s frame changes the volume by
    // 0.014, and it stops exactly on the target.
    if (source) source->SetVolume(engine::Mathf::MoveTowards(source->volume(), target, rate * dt));
  };
  fade(planeSource.get(), aboard ? kPlaneLevel : 0.0f, kPlaneFade);
  fade(windSource.get(), parachuting ? kWindLevel : 0.0f, kWindFade);
  fade(vehicleSource.get(), vehicle && vehicle->IsDriving() ? kVehicleLevel : 0.0f, kVehicleFade);
  // Sounds on the one frame where the player has left the plane and the parachute state is already
  // active.
  if (parachuting && !aboard && previousAboard) Play(jumpClip, kPlaneJumpVolume);
  if (open && !previousParachuteOpen) Play(parachuteOpenClip, kParachuteOpenVolume);
  // The ground check keeps a parachute that ends in mid-air silent; the later touchdown then gets
  // the ordinary landing sound from UpdateMovementAudio.
  if (!parachuting && previousParachuting && motor && motor->IsGrounded()) Play(landClip, kParachuteLandVolume);
  // Saved after the comparisons above, which need last frame's values; the next
  // UpdateMovementAudio reads previousParachuting from here.
  previousAboard = aboard;
  previousParachuting = parachuting;
  previousParachuteOpen = open;
}

// Warns the local player outside the zone, but not while aboard the plane or under the parachute.
void ZorAudioRuntime::UpdateZoneAudio() {
  const auto* participant = localParticipant.get();
  const auto* zone = safeZone.get();
  const auto* pass = passenger.get();
  const auto* chute = parachute.get();
  if (!participant || !zone || !pass || !chute || pass->IsAboard() || chute->IsActive()) return;
  const float now = engine::Time::unscaledTime();
  if (!zone->IsInside(participant->transform()->position()) && now >= nextZoneWarning) {
    // The wait is not reset by going back inside: after a warning at 10.0 s, a player who returns
    // and leaves again at 12.0 s hears the next one at 13.2 s. It also runs on while effects are
    // off.
    nextZoneWarning = now + kWarningInterval;
    Play(warningClip, kWarningVolume);
  }
}

}  // namespace Zor::Audio
