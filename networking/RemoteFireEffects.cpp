/*
 * Turns fire records from the transport into short-lived clones and a one-shot sound. Awake
 * resolves the interface that OnEnable subscribes to, and OnDisable hands back the token kept from
 * that subscription. The listening flag pairs the two, so a repeated enable does not subscribe
 * twice.
 */
#include "networking/RemoteFireEffects.h"

#include <algorithm>

#include "backend/SupabaseSession.h"
#include "networking/NetworkFireEvent.h"

namespace Zor::Networking {

void RemoteFireEffects::Awake() { transport = dynamic_cast<INetworkTransport*>(transportBehaviour.get()); }

void RemoteFireEffects::OnEnable() {
  INetworkTransport* relay = transport.get();
  if (!relay || listening) return;
  fireToken = relay->AddFireReceived([this](const NetworkFireEvent& fire) { HandleFire(fire); });
  listening = true;
}

void RemoteFireEffects::OnDisable() {
  if (!listening) return;
  listening = false;
  if (INetworkTransport* relay = transport.get()) relay->RemoveFireReceived(fireToken);
}

void RemoteFireEffects::HandleFire(const NetworkFireEvent& fire) {
  if (fire.playerId == Backend::SupabaseSession::UserId()) return;
  // A squared length of 0.001 or less (about 0.03 long) counts as no direction, so LookRotation
  // and the tracer offset get a unit vector.
  const engine::Vector3 direction =
      fire.direction.sqrMagnitude() > 0.001f ? fire.direction.normalized() : engine::Vector3::forward();
  const engine::Quaternion facing = engine::Quaternion::LookRotation(direction, engine::Vector3::up());
  const float lifetime = std::max(effectLifetime, 0.01f);
  const float length = std::max(tracerLength, 0.1f);
  if (muzzleFlashTemplate) {
    if (engine::GameObject* flash = engine::Instantiate(muzzleFlashTemplate, fire.origin, facing))
      engine::Destroy(flash, lifetime);
  }
  if (tracerTemplate) {
    // Placed half a length ahead so the tracer reaches forward from the muzzle: 18 m fired along z
    // from z = 3 puts its position at z = 12.
    if (engine::GameObject* tracer = engine::Instantiate(tracerTemplate, fire.origin + direction * (length * 0.5f), facing)) {
      const engine::Vector3 scale = tracer->transform()->localScale();
      tracer->transform()->SetLocalScale({scale.x, scale.y, length});
      engine::Destroy(tracer, lifetime);
    }
  }
  engine::AudioSource* source = audioSource.get();
  if (source && remoteShotClip) {
    source->transform()->SetPosition(fire.origin);
    source->PlayOneShot(remoteShotClip, 1.0f);
  }
}

}  // namespace Zor::Networking
