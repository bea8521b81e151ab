#pragma once
// Code-built stand-ins for the character presentation's authored content: the combat animation controller of the
// production characters and a cosmetic catalog of the 18 starter items.
#include <memory>
#include <string_view>

namespace engine {
class AnimatorController;
}
namespace engine {
class Transform;
}
namespace Zor::Presentation {
class CosmeticCatalog;
class ModularCharacterCosmetics;
}  // namespace Zor::Presentation

namespace Zor::Content {

inline constexpr std::string_view kCombatControllerPath = "Animations/QAM/Production/QAM_Character_Combat_Optimized";
inline constexpr std::string_view kStarterCosmeticCatalogPath = "QAM/Cosmetics/StarterCosmeticCatalog";
/// Each starter item's model is registered at this prefix followed by its id.
inline constexpr std::string_view kCosmeticModelPrefix = "QAM/Cosmetics/Models/";

/// The combat controller: one float "Speed" and, on "Base Layer" (which runs an IK pass), the 17 combat states,
/// "Locomotion" first; no transitions (the combat driver cross-fades between them).
std::shared_ptr<engine::AnimatorController> BuildCombatController();
/// A catalog of the 18 starter ids, each a small box in its swatch colour that hides its slot's body regions (head:
/// head and hair; face: head; torso: torso and arms; legs: legs; backpack and parachute: none).
std::shared_ptr<Presentation::CosmeticCatalog> BuildStarterCosmeticCatalog();

/// A modular character "Body" under `parent` (a root when null): a ModularCharacterCosmetics with an anchor per slot
/// ("Anchor_Head" ... "Anchor_Parachute", children of the body) and a box renderer per body region ("Region_Head",
/// "Region_Hair", "Region_Torso", "Region_Arms", "Region_Legs").
Presentation::ModularCharacterCosmetics* AddModularBody(engine::Transform* parent);

/// Registers the controller, the catalog and the item models.
void RegisterCharacterContent();

}  // namespace Zor::Content
