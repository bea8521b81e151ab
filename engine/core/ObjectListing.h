#pragma once
// engine::ObjectListingVersion: lets a caller that keeps a filtered list of a scene's objects rebuild it only when
// the scene's membership may have changed.
#include <cstdint>
#include <vector>

namespace engine {

/// A number that changes whenever a game object is created or moves to another scene (the persistent set
/// included). Destroying, renaming, re-parenting within a scene or (de)activating an object leaves it as it was.
std::uint64_t ObjectListingVersion();
/// A number that changes whenever a game object is renamed or moves to another scene: a filtered list kept up to
/// date from newly created objects alone (Scene::ForEachGameObjectCreatedAfter) must be built anew then.
std::uint64_t ObjectRenameOrMoveVersion();
/// The lowest instance id among the game objects renamed or moved to another scene since ObjectRenameOrMoveVersion()
/// returned `version`: INT64_MAX when none was, 0 when that lies too far back to tell. A list kept up to date from
/// newly created objects needs no whole pass while this is above the newest object it has seen.
std::int64_t OldestObjectRenamedOrMovedSince(std::uint64_t version);
/// A number that changes whenever a game object is renamed or re-parented, that is whenever the full path
/// ("root/.../name") of it and of its descendants may have changed.
std::uint64_t ObjectPathVersion();
/// The lowest instance id among the game objects renamed or re-parented since ObjectPathVersion() returned
/// `version`: INT64_MAX when none was, 0 when that lies too far back to tell. A list filtered by path and kept up
/// to date from newly created objects stays whole while this is above the newest object it has seen (a descendant
/// older than that under a newer object got there by a re-parenting of its own).
std::int64_t OldestObjectRepathedSince(std::uint64_t version);

/// A number that changes whenever a game object becomes active or inactive in the hierarchy or starts to read as
/// destroyed. While it, ObjectListingVersion and ObjectRenameOrMoveVersion stay the same, every lookup of active
/// objects by name alone (GameObject::Find of a name without a "/") keeps its answer.
std::uint64_t ObjectActivityVersion();

/// A number that changes whenever a game object's layer changes.
std::uint64_t LayerVersion();

/// A number that changes whenever a component is attached to a game object: a lookup by type that found nothing
/// can only find something once it or Transform::HierarchyVersion() has moved.
std::uint64_t ComponentAttachVersion();

/// A number that changes whenever a component that counts in it (every renderer) is attached, enabled, disabled or
/// destroyed, or an object holding one (or above one) is activated, deactivated or re-parented: while it stays the
/// same, every such component keeps its enabled and active states and the object tree it hangs in.
std::uint64_t ComponentStateVersion();
class GameObject;
/// One change that advanced ComponentStateVersion: the game object of the component, or the object activated,
/// deactivated or re-parented (the top of the subtree that changed).
struct ComponentStateChange {
  std::int64_t objectId = 0;
  GameObject* object = nullptr;  // null once destroyed
};
/// Appends the changes since ComponentStateVersion() returned `version`, oldest first, so that a caller keeping
/// what it worked out per hierarchy can tell which hierarchies they touched. False (nothing appended) when that
/// lies too far back to tell.
bool ComponentStateChangesSince(std::uint64_t version, std::vector<ComponentStateChange>& out);

namespace detail {
/// Notes a change of a counted component on `object` or of the subtree `object` tops; advances
/// ComponentStateVersion.
void NoteComponentStateChange(GameObject* object);
/// Advances ObjectActivityVersion (activity changes and destruction call it).
void AdvanceObjectActivityVersion();
/// Advances ObjectListingVersion (the object store and scene moves call it).
void AdvanceObjectListingVersion();
/// Notes that `objectId` was renamed or moved to another scene; advances ObjectRenameOrMoveVersion.
void NoteObjectRenamedOrMoved(std::int64_t objectId);
/// Notes that `objectId`'s path changed (renames and re-parenting call it); advances ObjectPathVersion.
void NoteObjectRepathed(std::int64_t objectId);
}  // namespace detail

}  // namespace engine
