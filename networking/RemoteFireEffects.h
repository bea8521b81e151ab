#pragma once
// RemoteFireEffects: an authored component that shows other players' shots from the relay's fire records: a muzzle
// flash at the shot's origin, a tracer along its direction and a shot sound, each only when its template or source is
// set. The local player's own shots are ignored. It uses the transport it is given and searches for none.
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Instantiate.h"
#include "networking/INetworkTransport.h"

namespace Zor::Networking {

struct NetworkFireEvent;

class RemoteFireEffects : public engine::Behaviour {
  ZOR_COMPONENT(RemoteFireEffects)
 public:
  /// Shows one fire record (ignores a missing record and the local player's own shots).
  void HandleFire(const NetworkFireEvent& fire);

  /// Takes the transport from transportBehaviour.
  void Awake() override;
  /// Listens to the transport's fire records.
  void OnEnable() override;
  /// Stops listening.
  void OnDisable() override;

  engine::Ref<engine::Component> transportBehaviour;  ///< the component implementing INetworkTransport
  engine::TemplateRef muzzleFlashTemplate;
  engine::TemplateRef tracerTemplate;
  engine::Ref<engine::AudioSource> audioSource;
  std::shared_ptr<engine::AudioClip> remoteShotClip;
  float tracerLength = 18.0f;   ///< m (at least 0.1)
  float effectLifetime = 0.2f;  ///< s (at least 0.01)

  ZOR_FIELDS(transportBehaviour, muzzleFlashTemplate, tracerTemplate, audioSource, remoteShotClip, tracerLength,
             effectLifetime)

 private:
  engine::Ref<INetworkTransport> transport;
  engine::EventToken fireToken{};
  bool listening = false;
};

}  // namespace Zor::Networking
