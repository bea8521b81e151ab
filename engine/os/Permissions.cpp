/*
 * Keeps permission statuses, request counts and an optional answer handler per application. A
 * request settles its result at once, asking the handler only when the status is Ask, and then
 * posts the matching callback to the main thread.
 */
#include "engine/os/Permissions.h"

#include <map>
#include <stdexcept>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"

namespace engine {
namespace {

struct PermissionState {
  std::map<std::string, PermissionStatus, std::less<>> statuses;
  std::map<std::string, int, std::less<>> requests;
  std::function<PermissionStatus(const std::string&)> handler;
};

PermissionState& State() {
  auto* app = Application::Current();
  if (!app) throw std::logic_error("Permissions need a running engine application.");
  return app->Service<PermissionState>();
}

}  // namespace

PermissionStatus Permissions::status(std::string_view permission) {
  auto& s = State();
  auto it = s.statuses.find(permission);
  // Looking up an unknown permission does not insert it; it simply reads as Granted.
  return it == s.statuses.end() ? PermissionStatus::Granted : it->second;
}

bool Permissions::HasUserAuthorizedPermission(std::string_view permission) {
  return status(permission) == PermissionStatus::Granted;
}

void Permissions::SetStatus(std::string permission, PermissionStatus status) {
  State().statuses[std::move(permission)] = status;
}

void Permissions::SetRequestHandler(std::function<PermissionStatus(const std::string&)> handler) {
  State().handler = std::move(handler);
}

int Permissions::requestCount(std::string_view permission) {
  auto& s = State();
  auto it = s.requests.find(permission);
  return it == s.requests.end() ? 0 : it->second;
}

void Permissions::RequestUserPermission(std::string permission, PermissionCallbacks callbacks) {
  auto& s = State();
  // Counts every request, including those on permissions already granted or denied.
  ++s.requests[permission];
  PermissionStatus result = status(permission);
  if (result == PermissionStatus::Ask) {
    PermissionStatus answer = s.handler ? s.handler(permission) : PermissionStatus::Granted;
    // An Ask answer is not stored, so the next request consults the handler again, yet this one
    // reports Denied. A Denied answer is stored, and later requests skip the handler.
    if (answer != PermissionStatus::Ask) s.statuses[permission] = answer;
    result = answer == PermissionStatus::Granted ? PermissionStatus::Granted : PermissionStatus::Denied;
  }
  // The result is captured by value, so a SetStatus call made before the callback runs does not
  // change which one is chosen.
  MainThread::Post([permission = std::move(permission), callbacks = std::move(callbacks), result] {
    const auto& callback = result == PermissionStatus::Granted ? callbacks.granted : callbacks.denied;
    if (callback) callback(permission);
  });
}

}  // namespace engine
