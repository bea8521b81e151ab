/*
 * Keeps typed settings in one process-wide store and converts them to and from a JSON file. Reads
 * and writes go through Get and Set, which lock the store's mutex and touch memory only; a write
 * also raises the dirty flag. Save rebuilds the whole document from the map and lowers the flag
 * only once the write has succeeded. UseFile and UseMemory choose the backing and replace the
 * contents, and until one of them runs the path is empty, so the store behaves as memory.
 */
#include "engine/core/PlayerPrefs.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <variant>

#include "engine/core/AtomicFile.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

using Value = std::variant<int, float, std::string>;

struct Store {
  std::mutex mutex;
  // The transparent comparator lets find() take a string_view without building a std::string.
  std::map<std::string, Value, std::less<>> values;
  std::string path;
  bool dirty = false;
};

Store& S() {
  static Store s;
  return s;
}

// The caller must hold the store's mutex. What was in memory is dropped first, even when there is
// no file to read.
void LoadFile(Store& s) {
  s.values.clear();
  s.dirty = false;
  std::error_code ec;
  if (s.path.empty() || !std::filesystem::exists(s.path, ec)) return;
  std::ifstream in(s.path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  try {
    auto doc = nlohmann::json::parse(ss.str());
    if (!doc.is_object()) throw std::runtime_error("not an object");
    for (auto& [k, v] : doc.items()) {
      // Loading is all or nothing: one bad entry throws, and the handler below discards the good
      // ones too.
      if (!v.is_object() || !v.contains("type") || !v.contains("value")) throw std::runtime_error("bad entry");
      auto type = v["type"].get<std::string>();
      if (type == "int")
        s.values[k] = v["value"].get<int>();
      else if (type == "float")
        s.values[k] = static_cast<float>(v["value"].get<double>());
      else if (type == "string")
        s.values[k] = v["value"].get<std::string>();
      else
        throw std::runtime_error("bad type");
    }
  } catch (const std::exception& e) {
    s.values.clear();
    std::string aside = s.path + ".corrupt";
    // Moving the file away means the next Save creates a new one instead of replacing it. Errors
    // land in ec, so nothing is thrown from inside the handler.
    std::filesystem::rename(s.path, aside, ec);
    Log::Warning("Preferences file was unreadable (" + std::string(e.what()) +
                 "); starting empty. The old file was kept as " + aside);
  }
}

template <class T>
T Get(std::string_view key, T def) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  auto it = s.values.find(key);
  if (it == s.values.end()) return def;
  // No conversion between types: with the int 7 stored, a float read returns its default.
  if (auto* p = std::get_if<T>(&it->second)) return *p;
  return def;
}

void Set(std::string_view key, Value v) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.values[std::string(key)] = std::move(v);
  s.dirty = true;
}

}  // namespace

void PlayerPrefs::UseFile(std::string path) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.path = std::move(path);
  LoadFile(s);
}

void PlayerPrefs::UseMemory() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.path.clear();
  s.values.clear();
  s.dirty = false;
}

void PlayerPrefs::SetInt(std::string_view key, int value) { Set(key, value); }
int PlayerPrefs::GetInt(std::string_view key, int def) { return Get<int>(key, def); }
void PlayerPrefs::SetFloat(std::string_view key, float value) { Set(key, value); }
float PlayerPrefs::GetFloat(std::string_view key, float def) { return Get<float>(key, def); }
void PlayerPrefs::SetString(std::string_view key, std::string_view value) { Set(key, std::string(value)); }
std::string PlayerPrefs::GetString(std::string_view key, std::string_view def) {
  return Get<std::string>(key, std::string(def));
}

bool PlayerPrefs::HasKey(std::string_view key) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  return s.values.find(key) != s.values.end();
}

void PlayerPrefs::DeleteKey(std::string_view key) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  auto it = s.values.find(key);
  // Deleting an absent key leaves the dirty flag as it was, whereas DeleteAll raises it even on an
  // empty store.
  if (it != s.values.end()) {
    s.values.erase(it);
    s.dirty = true;
  }
}

void PlayerPrefs::DeleteAll() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.values.clear();
  s.dirty = true;
}

bool PlayerPrefs::IsDirty() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  return s.dirty;
}

std::string PlayerPrefs::FilePath() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  return s.path;
}

bool PlayerPrefs::Save() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  if (s.path.empty()) {
    s.dirty = false;
    return true;
  }
  nlohmann::ordered_json doc = nlohmann::ordered_json::object();
  for (auto& [k, v] : s.values) {
    nlohmann::ordered_json e;
    if (auto* i = std::get_if<int>(&v)) {
      e["type"] = "int";
      e["value"] = *i;
    } else if (auto* f = std::get_if<float>(&v)) {
      e["type"] = "float";
      // JSON has no NaN or infinity. The library would write null, and reading that back as a
      // number would throw and reject the whole file.
      e["value"] = std::isfinite(*f) ? static_cast<double>(*f) : 0.0;
    } else {
      e["type"] = "string";
      e["value"] = std::get<std::string>(v);
    }
    doc[k] = std::move(e);
  }
  // Invalid UTF-8 in a key or string is written as the replacement character; the default handler
  // would throw here.
  std::string text = doc.dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
  const AtomicFile::Result written = AtomicFile::Write(s.path, text);
  if (!written) {
    Log::Error("Preferences could not be saved to " + s.path + ": " + written.error);
    // The dirty flag stays up, so a later Save can try again.
    return false;
  }
  s.dirty = false;
  return true;
}

}  // namespace engine
