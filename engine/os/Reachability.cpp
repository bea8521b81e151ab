/*
 * Keeps one reachability value per application as a service; with no current application, reads
 * give the local area network default and writes are dropped.
 */
#include "engine/os/Reachability.h"

#include <atomic>

#include "engine/core/Application.h"

namespace engine {
namespace {

struct ReachabilityState {
  // Atomic, so threads can read and set it without a lock.
  std::atomic<NetworkReachability> value{NetworkReachability::ReachableViaLocalAreaNetwork};
};

ReachabilityState* State() {
  auto* app = Application::Current();
  return app ? &app->Service<ReachabilityState>() : nullptr;
}

}  // namespace

NetworkReachability Reachability::internetReachability() {
  auto* s = State();
  return s ? s->value.load() : NetworkReachability::ReachableViaLocalAreaNetwork;
}

void Reachability::SetInternetReachability(NetworkReachability reachability) {
  if (auto* s = State()) s->value = reachability;
}

}  // namespace engine
