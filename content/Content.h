#pragma once
// Code-built stand-ins for the authored content: scenes, templates and data assets registered under the names and
// paths the game loads.

namespace Zor::Content {

/// Registers every scene builder, template and data asset.
void RegisterAll();

}  // namespace Zor::Content
