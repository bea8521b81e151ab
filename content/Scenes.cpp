#include "content/Scenes.h"

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSettings.h"

namespace Zor::Content {

void AddCameraAndLight() {
  auto* camera = engine::GameObject::Create("Main Camera");
  camera->SetTag("MainCamera");
  camera->transform()->SetPosition(engine::Vector3(0, 1, -10));
  camera->AddComponent<engine::Camera>();
  auto* light = engine::GameObject::Create("Directional Light");
  light->transform()->SetRotation(engine::Quaternion::Euler(50, -30, 0));
  auto sun = light->AddComponent<engine::Light>();
  sun->SetType(engine::LightType::Directional);
  engine::RenderSettings::SetSun(sun.get());
}

void RegisterScenes() {
  engine::SceneManager::RegisterScene("Lobby", [] { AddCameraAndLight(); });
  engine::SceneManager::RegisterScene("Match", [] { AddCameraAndLight(); });
  engine::SceneManager::RegisterScene("AuthorityTrial", [] { AddCameraAndLight(); });
}

}  // namespace Zor::Content
