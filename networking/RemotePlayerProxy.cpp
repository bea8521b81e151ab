#include "networking/RemotePlayerProxy.h"

#include <unordered_map>

#include "engine/text/Text.h"

namespace Zor::Networking {

namespace {

std::unordered_map<std::string, engine::Ref<RemotePlayerProxy>>& Registry() {
  static std::unordered_map<std::string, engine::Ref<RemotePlayerProxy>> registry;
  return registry;
}

}  // namespace

bool RemotePlayerProxy::TryFind(std::string_view playerId, RemotePlayerProxy*& proxy) {
  proxy = nullptr;
  const auto it = Registry().find(std::string(playerId));
  if (it == Registry().end()) return false;
  proxy = it->second.get();
  return proxy != nullptr;
}

void RemotePlayerProxy::Initialize(std::string_view playerId) {
  playerId_ = std::string(playerId);
  worldParent_ = transform()->parent();
  if (!engine::IsBlank(playerId_)) Registry()[playerId_] = engine::Ref<RemotePlayerProxy>(this);
}

void RemotePlayerProxy::SetVehicleSeat(engine::Transform* seatPoint, bool seated) {
  engine::Transform* t = transform();
  if (seated && seatPoint) {
    seated_ = true;
    t->SetParent(seatPoint, false);
    t->SetLocalPositionAndRotation(engine::Vector3::zero(), engine::Quaternion::identity());
    return;
  }
  seated_ = false;
  t->SetParent(worldParent_.get(), true);
}

void RemotePlayerProxy::OnDestroy() {
  // Only this proxy's own entry goes: a newer proxy that took the id over keeps it.
  const auto it = Registry().find(playerId_);
  if (it != Registry().end() && it->second.get() == this) Registry().erase(it);
}

}  // namespace Zor::Networking
