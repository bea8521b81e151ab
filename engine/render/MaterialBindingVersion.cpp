#include "engine/render/MaterialBindingVersion.h"

namespace engine {
namespace {
std::uint64_t g_materialBindingVersion = 1;  // main thread only, as the renderers
}  // namespace

std::uint64_t MaterialBindingVersion() { return g_materialBindingVersion; }

void render_detail::AdvanceMaterialBindingVersion() { ++g_materialBindingVersion; }

}  // namespace engine
