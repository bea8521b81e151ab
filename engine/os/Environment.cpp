/*
 * Looks a variable up in an override map first, then in the process environment, all under one
 * mutex. Each change to the map also advances a counter, which lets readers cache a value and
 * notice when it may be stale.
 */
#include "engine/os/Environment.h"

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>

namespace engine {
namespace {
struct State {
  std::mutex mutex;
  // An entry holding nullopt marks a hidden variable, while a missing entry falls through to
  // getenv.
  std::map<std::string, std::optional<std::string>, std::less<>> overrides;
  std::atomic<std::uint64_t> generation{0};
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
  // A variable set to an empty string counts as set, so the fallback is not used for it.
  return v ? *v : std::string(fallback);
}

void Environment::Override(std::string_view name, std::string_view value) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.overrides[std::string(name)] = std::string(value);
  s.generation.fetch_add(1, std::memory_order_release);
}

void Environment::Hide(std::string_view name) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.overrides[std::string(name)] = std::nullopt;
  s.generation.fetch_add(1, std::memory_order_release);
}

void Environment::ClearOverrides() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.overrides.clear();
  s.generation.fetch_add(1, std::memory_order_release);
}

std::uint64_t Environment::Generation() { return S().generation.load(std::memory_order_acquire); }

}  // namespace engine
