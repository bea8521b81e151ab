#pragma once
// engine::testing::MakeTempDir: a fresh, uniquely named folder under the system's temporary folder, so tests that
// run at once (in parallel processes, or in several checkouts on one machine) never share one.
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace engine::testing {

/// Creates "<tmp>/<prefix>-XXXXXX" (mode 0700) and returns its path; throws when it cannot.
inline std::filesystem::path MakeTempDir(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder for " + prefix);
  return pattern;
}

}  // namespace engine::testing
