/*
 * Registers the sky panorama, the backdrop shader and the car under the paths declared by the
 * classes that own them. The panorama and the car are given as builder functions, whereas the
 * shader is made during registration.
 */
#include "content/WorldContent.h"

#include <memory>
#include <string>

#include "content/ModelParts.h"
#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/math/Color.h"
#include "engine/render/Texture2D.h"
#include "presentation/environment/QamProductionVisualController.h"
#include "world/CindrelSkyBackdrop.h"

namespace Zor::Content {

namespace {

/// A sky gradient: warm haze at the horizon (bottom rows) to clear blue at the top.
std::shared_ptr<engine::Texture2D> BuildPanorama() {
  constexpr int kWidth = 64;
  constexpr int kHeight = 32;
  auto texture = std::make_shared<engine::Texture2D>(kWidth, kHeight, engine::TextureFormat::RGBA32, false,
                                                     "cindrel_sky_panorama");
  const engine::Color horizon(0.86f, 0.78f, 0.66f, 1.0f);
  const engine::Color zenith(0.36f, 0.55f, 0.82f, 1.0f);
  for (int y = 0; y < kHeight; ++y) {
    // Dividing by kHeight - 1 makes both ends exact: row 0 is pure horizon and row 31 pure zenith.
    const engine::Color c = engine::Color::Lerp(horizon, zenith, static_cast<float>(y) / (kHeight - 1));
    for (int x = 0; x < kWidth; ++x) texture->SetPixel(x, y, c);
  }
  texture->Apply();
  return texture;
}

/// The car: a body and a cabin on four wheels, its origin on the ground at the body's centre line.
engine::GameObject* BuildCar() {
  engine::GameObject* root = engine::GameObject::Create("T12Driveable");
  AddPart(root, "Body", engine::PrimitiveType::Cube, {0.0f, 0.85f, 0.0f}, {2.0f, 0.8f, 4.6f});
  AddPart(root, "Cabin", engine::PrimitiveType::Cube, {0.0f, 1.55f, -0.3f}, {1.8f, 0.7f, 2.4f});
  for (int i = 0; i < 4; ++i) {
    // Bit 0 of i picks the side and i < 2 the front pair: 0 is front left, 1 front right, 2 rear
    // left, 3 rear right.
    const float x = i % 2 == 0 ? -0.95f : 0.95f;
    const float z = i < 2 ? 1.45f : -1.45f;
    engine::GameObject* wheel =
        AddPart(root, "Wheel", engine::PrimitiveType::Cylinder, {x, 0.4f, z}, {0.8f, 0.15f, 0.8f});
    // Turns the cylinder's axis from y to x so the wheel can roll along z. Its centre at 0.4 with
    // a diameter of 0.8 puts the tread at y 0.
    wheel->transform()->SetLocalRotation(engine::Quaternion::Euler(0.0f, 0.0f, 90.0f));
  }
  return root;
}

}  // namespace

void RegisterWorldContent() {
  engine::Resources::RegisterAsset(std::string(World::CindrelSkyBackdrop::PanoramaPath), [] { return BuildPanorama(); });
  auto backdrop = MakeShader("Zor/MobileBackdrop", 1000);
  // The same shader object is registered twice, here for lookup by name and below for loading by
  // path.
  engine::Shader::Register(backdrop);
  engine::Resources::RegisterAsset(std::string(World::CindrelSkyBackdrop::ShaderPath), backdrop);
  engine::Resources::RegisterTemplate(std::string(Presentation::QamProductionVisualController::VehiclePath), [] { return BuildCar(); });
}

}  // namespace Zor::Content
