#pragma once
// ReadTextFile: the whole of a file the tools read back (a child's log, a ready line), empty when it cannot be read.
#include <filesystem>
#include <string>

namespace Zor::Tools {

/// The file's bytes; empty when it is missing or unreadable.
std::string ReadTextFile(const std::filesystem::path& path);

}  // namespace Zor::Tools
