#pragma once
// Code-built stand-ins for the match's data assets: the safe-zone plan the match scene assembler loads.

namespace Zor::Content {

/// Registers the safe-zone plan (the default plan's values) at the path the match scene assembler loads.
void RegisterMatchContent();

}  // namespace Zor::Content
