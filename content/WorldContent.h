#pragma once
// Code-built stand-ins for the world's assets loaded by path: the sky panorama texture, the sky backdrop shader and
// the production drivable-car model.
namespace Zor::Content {

/// Registers the panorama (a vertical gradient), the backdrop shader (also findable by "Zor/MobileBackdrop") and the
/// car model (body, cabin and four wheels as renderers, no collider).
void RegisterWorldContent();

}  // namespace Zor::Content
