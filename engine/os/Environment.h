#pragma once
// Environment variables through one mutex-guarded service; tests can override or hide variables.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Environment {
 public:
  /// The variable's value (an override first, then the process environment), or none.
  static std::optional<std::string> Get(std::string_view name);
  /// The value, or `fallback` when unset.
  static std::string GetOr(std::string_view name, std::string_view fallback);
  /// Overrides a variable for this process's readers (tests).
  static void Override(std::string_view name, std::string_view value);
  /// Hides a variable (reads as unset).
  static void Hide(std::string_view name);
  /// Drops every override.
  static void ClearOverrides();
  /// Moves on with every Override, Hide and ClearOverrides: a reader may keep a value it read while this stays the
  /// same (the process environment itself is taken as fixed).
  static std::uint64_t Generation();
};

}  // namespace engine
