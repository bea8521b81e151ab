/*
 * Builds a ready-made shape object by naming a new game object after its type, then letting the
 * render and physics helpers attach their parts.
 */
#include "engine/render/Primitive.h"

#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsPrimitives.h"
#include "engine/render/RenderPrimitives.h"

namespace engine {

std::string Primitive::Name(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::Sphere: return "Sphere";
    case PrimitiveType::Capsule: return "Capsule";
    case PrimitiveType::Cylinder: return "Cylinder";
    case PrimitiveType::Cube: return "Cube";
    case PrimitiveType::Plane: return "Plane";
    case PrimitiveType::Quad: return "Quad";
  }
  // The switch has no default, so only a value outside the listed shapes gets here.
  return "Primitive";
}

GameObject* Primitive::Create(PrimitiveType type) {
  GameObject* go = GameObject::Create(Name(type));
  RenderPrimitives::AddRenderer(go, type);
  PhysicsPrimitives::AddCollider(go, type);
  return go;
}

}  // namespace engine
