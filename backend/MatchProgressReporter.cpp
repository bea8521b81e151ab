#include "backend/MatchProgressReporter.h"

#include <string>

#include "engine/text/Text.h"

namespace Zor::Backend {

MatchProgressReporter* MatchProgressReporter::EnsureInstalled() {
  if (!engine::EqualsIgnoreCase(engine::SceneManager::GetActiveScene().name(), "Match")) return nullptr;
  if (auto* existing = engine::FindObjectOfType<MatchProgressReporter>()) return existing;
  engine::GameObject* host = engine::GameObject::Find(kObjectName);
  if (!host) host = engine::GameObject::Create(std::string(kObjectName));
  return host->AddComponent<MatchProgressReporter>();
}

}  // namespace Zor::Backend
