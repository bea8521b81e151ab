/*
 * Forwards calls from test code to builder members that are otherwise out of reach, keeping no
 * state of its own. Builders are passed by reference and must already exist, while the material
 * makers are static and need no builder. Each call goes straight to the named member, so whatever
 * checks a builder's public entry point makes first are not run here.
 */
#pragma once
// LegacyBuildAccess: reaches the private build operations and makers of the legacy builders, which nothing in the
// game calls, for tests, benchmarks and the island fixture.
#include <memory>
#include <string>
#include <string_view>

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "world/legacy/AirstripRoadLink.h"
#include "world/legacy/CindrelIslandPolish.h"
#include "world/legacy/CindrelMissingPoiRuntime.h"
#include "world/legacy/DryfieldRoadLinks.h"
#include "world/legacy/LanternCoastRoadLink.h"
#include "world/legacy/OldCrownInteriorPrototype.h"
#include "world/legacy/QuarryRoadLink.h"
#include "world/legacy/RedlineAirstripPrototype.h"
#include "world/legacy/SaltworksPrototype.h"
#include "world/legacy/SaltworksRoadLink.h"
#include "world/legacy/StarterOldCrownEnvironment.h"
#include "world/legacy/WhiteQuarryPrototype.h"

namespace Zor::World::Testing {

// Builders grant access by naming this struct as a friend, as WhiteQuarryPrototype does, so its
// name and namespace must stay in step with those declarations.
struct LegacyBuildAccess {
  // The argument's type picks the overload, so callers write Build(*component) for any of these
  // five builders.
  static void Build(RedlineAirstripPrototype& c) { c.Build(); }
  static void Build(SaltworksPrototype& c) { c.Build(); }
  static void Build(CindrelIslandPolish& c) { c.Build(); }
  static void Build(DryfieldRoadLinks& c) { c.Build(); }
  static void Build(StarterOldCrownEnvironment& c) { c.Build(); }
  static void Road(AirstripRoadLink& c, const engine::Vector3& a, const engine::Vector3& b, float w) {
    c.Road(a, b, w);
  }
  static void Road(LanternCoastRoadLink& c, const engine::Vector3& a, const engine::Vector3& b, float w) {
    c.Road(a, b, w);
  }
  static void Road(SaltworksRoadLink& c, const engine::Vector3& a, const engine::Vector3& b, float w) {
    c.Road(a, b, w);
  }
  // This builder's road operation is itself called Build; it is offered as Road so that callers
  // treat the four point-to-point links alike.
  static void Road(QuarryRoadLink& c, const engine::Vector3& a, const engine::Vector3& b, float w) { c.Build(a, b, w); }
  // Unlike Road, this takes the parent transform and the segment count from the caller, so one
  // stretch can be built under a chosen root.
  static void BuildRoad(DryfieldRoadLinks& c, engine::Transform* root, const engine::Vector3& a,
                        const engine::Vector3& b, float width, int segments) {
    c.BuildRoad(root, a, b, width, segments);
  }

  // The makers carry the builder's name because static functions with the same parameters, such as
  // this one and SaltworksMat, could not share one name.
  static std::shared_ptr<engine::Material> RedlineMat(const engine::Color& c) {
    return RedlineAirstripPrototype::Mat(c);
  }
  static std::shared_ptr<engine::Material> SaltworksMat(const engine::Color& c) { return SaltworksPrototype::Mat(c); }
  static std::shared_ptr<engine::Material> InteriorMaterial(const engine::Color& c, std::string_view texturePath,
                                                            const engine::Vector2& scale) {
    return OldCrownInteriorPrototype::MakeMaterial(c, texturePath, scale);
  }
  static std::shared_ptr<engine::Material> PolishMat(const engine::Color& c, std::string_view resourcePath,
                                                     const engine::Vector2& scale) {
    return CindrelIslandPolish::Mat(c, resourcePath, scale);
  }
  // The path comes before the colour here, the reverse of PolishMat; the order follows the wrapped
  // maker.
  static std::shared_ptr<engine::Material> MissingPoiMat(std::string_view resourcePath, const engine::Color& tint,
                                                         const engine::Vector2& scale) {
    return CindrelMissingPoiRuntime::Mat(resourcePath, tint, scale);
  }
};

}  // namespace Zor::World::Testing
