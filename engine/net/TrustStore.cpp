/*
 * Keeps the CA file path in a service of the current application, guarded by a mutex. With no
 * current application, setting does nothing and reading gives the empty path, meaning the system
 * store.
 */
#include "engine/net/TrustStore.h"

#include <mutex>

#include "engine/core/Application.h"

namespace engine {
namespace {

struct TrustState {
  std::mutex mutex;
  std::string caFile;
};

TrustState* State() {
  auto* app = Application::Current();
  return app ? &app->Service<TrustState>() : nullptr;
}

}  // namespace

void TrustStore::SetCaFile(std::string path) {
  if (auto* s = State()) {
    std::lock_guard lock(s->mutex);
    s->caFile = std::move(path);
  }
}

std::string TrustStore::caFile() {
  if (auto* s = State()) {
    std::lock_guard lock(s->mutex);
    return s->caFile;
  }
  return {};
}

}  // namespace engine
