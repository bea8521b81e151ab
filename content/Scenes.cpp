#include "content/Scenes.h"

#include "engine/core/Engine.h"

namespace Zor::Content {

void AddCameraAndLight() {
  auto* camera = engine::GameObject::Create("Main Camera");
  camera->SetTag("MainCamera");
  camera->transform()->SetPosition(engine::Vector3(0, 1, -10));
  auto* light = engine::GameObject::Create("Directional Light");
  light->transform()->SetRotation(engine::Quaternion::Euler(50, -30, 0));
}

void RegisterScenes() {
  engine::SceneManager::RegisterScene("Lobby", [] { AddCameraAndLight(); });
  engine::SceneManager::RegisterScene("Match", [] { AddCameraAndLight(); });
  engine::SceneManager::RegisterScene("AuthorityTrial", [] { AddCameraAndLight(); });
}

}  // namespace Zor::Content
