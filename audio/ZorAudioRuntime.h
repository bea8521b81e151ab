#pragma once
// ZorAudioRuntime: the one persistent, non-spatial sound service. It plays the music and ambience loops, the interface
// sounds, the local player's game sounds (own shots, reloads, footsteps, jumps, landings, pick-ups, healing, damage,
// weapon switch), three loops that fade with the plane, the parachute and a driven vehicle, the zone warning and the
// victory or defeat stinger. Created before the first scene, it survives scene loads, reconfigures itself on each
// and finds what it listens to by polling the scene every 0.5 s of unscaled time: the weapons, the local player and
// the match manager. It owns the stored music and effects switches ("zor_music", "zor_sfx": on only at exactly 1,
// on when absent), read on every use. Every static play operation is silent without a service.
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_set>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"
#include "match/MatchManager.h"
#include "player/PlayerInventory.h"

namespace Zor::BattleRoyale {
class DropPlanePassenger;
class MatchParticipant;
class ParachuteController;
class SafeZoneController;
}  // namespace Zor::BattleRoyale
namespace Zor::Combat {
class HitscanWeapon;
}  // namespace Zor::Combat
namespace Zor::Player {
class PlayerVitals;
class ThirdPersonMotor;
}  // namespace Zor::Player
namespace Zor::Vehicles {
class StarterVehicleInput;
}  // namespace Zor::Vehicles

namespace Zor::Audio {

class ZorAudioRuntime : public engine::Behaviour {
  ZOR_COMPONENT(ZorAudioRuntime)
 public:
  static constexpr std::string_view ObjectName = "ZorAudioRuntime";
  static constexpr std::string_view MusicKey = "zor_music";
  static constexpr std::string_view SfxKey = "zor_sfx";
  /// Resource folder of every clip ("Audio/" + name).
  static constexpr std::string_view ClipFolder = "Audio/";
  /// Volume of the action tap on the effects source.
  static constexpr float kActionTapVolume = 0.22f;

  /// The live service, or empty.
  static engine::Ref<ZorAudioRuntime> Instance();
  /// The stored music switch: true only when "zor_music" holds exactly 1 (1 when absent); read on every call.
  static bool MusicEnabled();
  /// The stored effects switch: true only when "zor_sfx" holds exactly 1 (1 when absent); read on every call.
  static bool SfxEnabled();
  /// Mutes or unmutes the six sources by the two switches and restarts the loops that are on.
  static void ApplySettings();
  /// The interface sounds on the effects source: click 0.6, confirm 0.72, back 0.62, action tap 0.22, empty 0.64.
  static void PlayUiClick();
  static void PlayUiConfirm();
  static void PlayUiBack();
  static void PlayActionTap();
  static void PlayEmptyWeapon();
  /// Start-up hook before the first scene: creates the service object when none exists.
  static void Bootstrap();

  // The six sources (children of the service's object) and the clips; a clip that failed to load stays empty.
  engine::Ref<engine::AudioSource> musicSource;
  engine::Ref<engine::AudioSource> ambienceSource;
  engine::Ref<engine::AudioSource> effectsSource;  ///< every one-shot plays on it
  engine::Ref<engine::AudioSource> planeSource;
  engine::Ref<engine::AudioSource> windSource;
  engine::Ref<engine::AudioSource> vehicleSource;
  std::shared_ptr<engine::AudioClip> lobbyTheme, matchAmbience, shotClip, reloadClip, emptyClip, clickClip, confirmClip,
      backClip, footstepOne, footstepTwo, jumpClip, landClip, pickupClip, healClip, damageClip, parachuteOpenClip,
      warningClip, victoryClip, defeatClip;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  ZOR_FIELDS(musicSource, ambienceSource, effectsSource, planeSource, windSource, vehicleSource, lobbyTheme,
             matchAmbience, shotClip, reloadClip, emptyClip, clickClip, confirmClip, backClip, footstepOne, footstepTwo,
             jumpClip, landClip, pickupClip, healClip, damageClip, parachuteOpenClip, warningClip, victoryClip,
             defeatClip)

 private:
  static engine::AudioSource* CreateSource(engine::GameObject* parent, std::string_view sourceName, bool loop,
                                           float volume);
  static std::shared_ptr<engine::AudioClip> Load(std::string_view name);
  static void SetLoopClip(engine::AudioSource* source, const std::shared_ptr<engine::AudioClip>& clip, float volume);
  static void EnsureLoopPlaying(engine::AudioSource* source);
  static void Play(const std::shared_ptr<engine::AudioClip>& clip, float volume);

  void HandleSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode);
  void ConfigureScene(engine::Scene scene);
  void BindRuntimeObjects();
  void BindWeapons();
  static BattleRoyale::MatchParticipant* FindLocalParticipant();
  void BindPlayer(BattleRoyale::MatchParticipant* participant);
  void UnbindPlayer();
  void BindMatch(BattleRoyale::MatchManager* manager);
  void UnbindMatch();
  void PlayWeaponShot(const engine::Ref<Combat::HitscanWeapon>& weapon, const engine::Vector3& origin);
  static bool IsLocalWeapon(const Combat::HitscanWeapon* weapon);
  void UpdateMovementAudio();
  void UpdateDropAudio();
  void UpdateZoneAudio();
  void HandlePickup(Inventory::PlayerInventory::Item item);
  void HandleHeal();
  void HandleDamage(float amount);
  void HandleWeaponSwitch();
  void HandleLocalDeath();
  void HandleMatchWon(BattleRoyale::MatchParticipant* winner);
  void HandleParticipantEliminated(BattleRoyale::MatchParticipant* participant, int placement);
  void HandleMatchPhase(BattleRoyale::MatchManager::MatchPhase phase);
  void PlayResult(bool victory);

  std::unordered_set<std::int64_t> boundWeapons;  ///< instance ids of the weapons subscribed
  engine::Ref<BattleRoyale::MatchParticipant> localParticipant;
  engine::Ref<Inventory::PlayerInventory> inventory;
  engine::Ref<Player::PlayerVitals> vitals;
  engine::Ref<Player::ThirdPersonMotor> motor;
  engine::Ref<BattleRoyale::DropPlanePassenger> passenger;
  engine::Ref<BattleRoyale::ParachuteController> parachute;
  engine::Ref<Vehicles::StarterVehicleInput> vehicleInput;
  engine::Ref<BattleRoyale::MatchManager> matchManager;
  engine::Ref<BattleRoyale::SafeZoneController> safeZone;
  engine::Vector3 previousPosition;
  bool previousGrounded = false;
  bool previousAboard = false;
  bool previousParachuting = false;
  bool previousParachuteOpen = false;
  bool alternateFootstep = false;
  bool resultPlayed = false;
  float nextBind = 0.0f;
  float nextFootstep = 0.0f;
  float nextZoneWarning = 0.0f;
  bool subscribed_ = false;
};

}  // namespace Zor::Audio
