#pragma once
// engine::MaterialBindingVersion: lets a caller that works something out from the renderers' materials and their
// shaders (a health check of a scene's materials) keep the answer while nothing it read can have changed.
#include <cstdint>

namespace engine {

/// A process-wide number that changes whenever a renderer's material slots are assigned (a slot given its own
/// instance included), a material's shader is changed, or a shader is renamed or its support changes. While it and
/// ComponentStateVersion() stay the same, every renderer keeps its materials, every material its shader and every
/// shader its name and support.
std::uint64_t MaterialBindingVersion();

namespace render_detail {
/// Advances MaterialBindingVersion (the renderer, material and shader setters call it).
void AdvanceMaterialBindingVersion();
}  // namespace render_detail

}  // namespace engine
