#include "engine/os/Environment.h"

#include <cstdlib>
#include <map>
#include <mutex>

namespace engine {
namespace {
struct State {
  std::mutex mutex;
  std::map<std::string, std::optional<std::string>, std::less<>> overrides;
};
State& S() {
  static State s;
  return s;
}
}  // namespace

std::optional<std::string> Environment::Get(std::string_view name) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  auto it = s.overrides.find(name);
  if (it != s.overrides.end()) return it->second;
  std::string key(name);
  const char* v = std::getenv(key.c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

std::string Environment::GetOr(std::string_view name, std::string_view fallback) {
  auto v = Get(name);
  return v ? *v : std::string(fallback);
}

void Environment::Override(std::string_view name, std::string_view value) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.overrides[std::string(name)] = std::string(value);
}

void Environment::Hide(std::string_view name) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.overrides[std::string(name)] = std::nullopt;
}

void Environment::ClearOverrides() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.overrides.clear();
}

}  // namespace engine
