/*
 * Walks the hierarchy that the interiors builder left behind and hangs a door on a hinge pivot in
 * each house that has no pivot yet, the pivot's name being the mark that a house is done.
 */
#include "world/legacy/OldCrownDoorInstaller.h"

#include <vector>

#include "world/LightweightDoor.h"
#include "world/legacy/LegacyBuild.h"
#include "world/legacy/OldCrownInteriorPrototype.h"

namespace Zor::World {

namespace {
constexpr std::string_view kPivotName = "EntryDoorPivot";
}

void OldCrownDoorInstaller::Start() { StartCoroutine(InstallNextFrame()); }

engine::Routine OldCrownDoorInstaller::InstallNextFrame() {
  co_await engine::NextFrame();
  InstallDoors();
}

void OldCrownDoorInstaller::InstallDoors() {
  auto* interiors = engine::FindObjectOfType<OldCrownInteriorPrototype>();
  if (!interiors) return;
  engine::GameObject* root = LegacyBuild::Child(interiors->gameObject(), OldCrownInteriorPrototype::RootName);
  if (!root) return;
  const auto material = MakeMaterial({0.29f, 0.18f, 0.10f});
  const std::vector<engine::Transform*> houses = root->transform()->children();
  for (engine::Transform* house : houses) {
    if (house->gameObject()->IsDestroyed() || LegacyBuild::Child(house->gameObject(), kPivotName)) continue;
    // The pivot stands at the left edge of the 1.35 m opening (1.35 / 2 = 0.675) and the cube is
    // moved back by the same amount, so the closed door is centred and turns about its edge.
    engine::GameObject* pivot = LegacyBuild::Empty(house, std::string(kPivotName), {-0.675f, 0.0f, 3.08f});
    LegacyBuild::Piece(engine::PrimitiveType::Cube, pivot->transform(), "EntryDoor", {0.675f, 1.15f, 0.0f},
                       {1.3f, 2.3f, 0.1f}, engine::Vector3::zero(), material, true);
    pivot->AddComponent<LightweightDoor>();
  }
}

std::shared_ptr<engine::Material> OldCrownDoorInstaller::MakeMaterial(const engine::Color& color) {
  return LegacyBuild::PlainMaterial(color);
}

}  // namespace Zor::World
