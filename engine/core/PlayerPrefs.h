#pragma once
// engine::PlayerPrefs: the device's key-value preference store (int, float, string) with an explicit Save.
// Backed by one JSON file in the persistent data folder, written atomically (AtomicFile) with
// owner-only permissions, or by memory (tests). A missing file starts empty silently; a corrupt one starts empty
// with one warning and is moved aside (".corrupt"), never silently overwritten.
#include <string>
#include <string_view>

namespace engine {

class PlayerPrefs {
 public:
  /// Uses the file at `path` (loads it now). Unsaved changes of the previous store are dropped.
  static void UseFile(std::string path);
  /// Uses an empty in-memory store.
  static void UseMemory();

  static void SetInt(std::string_view key, int value);
  static int GetInt(std::string_view key, int defaultValue = 0);
  static void SetFloat(std::string_view key, float value);
  static float GetFloat(std::string_view key, float defaultValue = 0.0f);
  static void SetString(std::string_view key, std::string_view value);
  static std::string GetString(std::string_view key, std::string_view defaultValue = {});
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();
  /// Writes the store to its file (no-op in memory). Returns false (and logs) when writing fails.
  static bool Save();
  /// True when there are changes not yet saved.
  static bool IsDirty();
  /// The file in use, or empty.
  static std::string FilePath();
};

}  // namespace engine
