#pragma once
// engine::ObjectListingVersion: lets a caller that keeps a filtered list of a scene's objects rebuild it only when
// the scene's membership may have changed.
#include <cstdint>

namespace engine {

/// A number that changes whenever a game object is created or moves to another scene (the persistent set
/// included). Destroying, renaming, re-parenting within a scene or (de)activating an object leaves it as it was.
std::uint64_t ObjectListingVersion();
/// A number that changes whenever a game object is renamed or moves to another scene: a filtered list kept up to
/// date from newly created objects alone (Scene::ForEachGameObjectCreatedAfter) must be built anew then.
std::uint64_t ObjectRenameOrMoveVersion();

/// A number that changes whenever a component is attached to a game object: a lookup by type that found nothing
/// can only find something once it or Transform::HierarchyVersion() has moved.
std::uint64_t ComponentAttachVersion();

namespace detail {
/// Advances ObjectListingVersion (the object store and scene moves call it).
void AdvanceObjectListingVersion();
/// Advances ObjectRenameOrMoveVersion (renames and scene moves call it).
void AdvanceObjectRenameOrMoveVersion();
}  // namespace detail

}  // namespace engine
