#pragma once
// QamAuthorityTrialRuntime: the combat trial arena, a small scene for playing the relay's server-authoritative
// ruleset "combat_v1" with others. It builds everything in code: its screen (status, inventory, hint, touch buttons,
// a look area and the room panel), a flat ground with one cover block, a sun, the camera, the local operator with
// its NetworkAuthoritativeCombatDriver, a figure for every other connected player and a label for every loot item
// the relay reports. Trial rooms are game-API rooms of ruleset "combat_v1"; the arena owns its relay transport. The
// trial relay's base address is "--trial-relay-url" or the preference "zor.trial.relay_url".
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "networking/NetworkServerCombatShot.h"
#include "networking/NetworkServerCombatState.h"

namespace engine {
class Camera;
class Text;
class InputField;
class RectTransform;
class Material;
}  // namespace engine

namespace Zor::Backend {
class QamMatchRoomClient;
}

namespace Zor::Networking {

class CloudflareWebSocketTransport;
class NetworkAuthoritativeCombatDriver;

class QamAuthorityTrialRuntime : public engine::Behaviour {
  ZOR_COMPONENT(QamAuthorityTrialRuntime)
 public:
  /// The figure of another connected player.
  struct RemoteView {
    engine::Ref<engine::GameObject> root;
    engine::Vector3 target;
    bool alive = true;
  };

  static constexpr std::string_view kRuleset = "combat_v1";
  static constexpr std::string_view kRelayUrlFlag = "--trial-relay-url";
  static constexpr std::string_view kRelayUrlPreference = "zor.trial.relay_url";
  static constexpr std::string_view kOperatorModel = "Models/QAM/Cinematic/JackalOperator";
  static constexpr std::string_view kSignInFirst = "Connect your account in the lobby first";
  static constexpr std::string_view kMainMatchRoom = "This room uses the main match. Open it from the lobby.";
  static constexpr std::string_view kChooseRoom = "Choose a combat trial room first";
  static constexpr float kMoveInterval = 0.05f;
  static constexpr float kFireInterval = 0.11f;
  static constexpr float kPickupReach = 2.001f;
  static constexpr float kMinPitch = -25.0f;
  static constexpr float kMaxPitch = 50.0f;

  /// The trial relay's base address: the flag, else the preference; empty when neither is set.
  static std::string TrialRelayUrl();

  /// Binds to a connected (or connecting) transport: builds the arena and the operator and shows the state.
  void Attach(CloudflareWebSocketTransport* value, std::string playerId, std::string roomCodeValue);
  /// Releases input, unsubscribes, forgets every view and destroys the arena (the transport is left alone).
  void Detach();
  /// Connects to the stored trial room with a fresh transport (the previous one disconnected and removed).
  void ConnectStoredRoom();
  void CreateRoom();
  void JoinRoom();
  void Leave();

  void SetMoveContact(int pointer, engine::Vector2 direction, bool down);
  void SetFireContact(int pointer, bool down);
  void Look(engine::Vector2 pixels);
  /// Turns the view towards a world point from 1.3 m above the operator.
  void AimAt(engine::Vector3 point);
  void Fire();
  void Pickup();
  void Reload();
  void Heal();
  /// Empties both contact collections and, with a driver, sends one zero move at once.
  void ClearInput();

  void ApplyState(const NetworkServerCombatState& state);
  void OnShot(const NetworkServerCombatShot& shot);
  void OnRejected(const std::string& reason);

  void BuildHud();
  void BuildArena();
  engine::GameObject* Box(std::string_view name, engine::Vector3 position, engine::Vector3 scale,
                          const std::shared_ptr<engine::Material>& material);
  /// The operator figure under `parent`, 1.8 m high standing on the parent's position, colliders off.
  static engine::GameObject* Model(engine::Transform* parent, std::string_view name);
  engine::Text* Label(std::string_view name, std::string_view value, engine::Vector2 min, engine::Vector2 max,
                      int size);
  engine::GameObject* Button(std::string_view name, engine::Vector2 min, engine::Vector2 max,
                             std::function<void()> click);

  int RemoteCount() const { return static_cast<int>(remotes.size()); }
  int VisibleLootCount() const { return static_cast<int>(lootViews.size()); }
  NetworkAuthoritativeCombatDriver* Driver() const;
  engine::Camera* ViewCamera() const;
  bool IsAttached() const;
  CloudflareWebSocketTransport* Transport() const;
  const std::string& NearestLootId() const { return nearestLootId_; }
  const std::string& Error() const { return error; }
  float Yaw() const { return yaw; }
  float Pitch() const { return pitch; }
  const std::map<std::string, RemoteView>& Remotes() const { return remotes; }
  const std::map<std::string, engine::Ref<engine::GameObject>>& LootViews() const { return lootViews; }

  bool ReadDesktopInput = true;

  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationFocus(bool focused) override;
  void OnDestroy() override;

 private:
  void FitSafeArea();
  void UpdateCamera();
  void Unsubscribe();
  bool Online() const;
  void SetText(engine::Text* text, const std::string& value);

  std::map<std::string, RemoteView> remotes;
  std::map<std::string, engine::Ref<engine::GameObject>> lootViews;
  std::map<int, engine::Vector2> moveContacts;
  std::set<int> fireContacts;
  engine::Ref<CloudflareWebSocketTransport> transport;
  engine::Ref<NetworkAuthoritativeCombatDriver> driver;
  engine::Ref<engine::GameObject> actor;
  engine::Ref<engine::GameObject> arena;
  engine::Ref<engine::GameObject> hud;
  engine::Ref<engine::Camera> view;
  engine::Ref<engine::Text> status;
  engine::Ref<engine::Text> inventory;
  engine::Ref<engine::Text> hint;
  engine::Ref<engine::InputField> roomCode;
  engine::Ref<engine::RectTransform> safeRoot;
  engine::Ref<engine::GameObject> roomPanel;
  std::string ownId;
  std::string code;
  std::string error;
  float yaw = 180.0f;
  float pitch = 5.0f;
  float nextMove = 0.0f;
  float nextFire = 0.0f;
  float lastHitAt = -100.0f;
  std::string nearestLootId_;
  engine::Ref<Backend::QamMatchRoomClient> roomClient;
  engine::EventToken stateToken_{};
  engine::EventToken shotToken_{};
  engine::EventToken rejectedToken_{};
  bool missingRelayLogged_ = false;
};

}  // namespace Zor::Networking
