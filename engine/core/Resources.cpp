/*
 * Finds shared assets and templates by path, first among registrations made in code and then, for
 * assets, among files under a content root. One registry behind a mutex holds the registrations,
 * the cached assets and the files already read. LoadObject does the asset lookup and fills the
 * caches; LoadAllObjects gathers matching paths and calls it for each. Paths are normalized before
 * use as keys, so outer slashes make no difference.
 */
#include "engine/core/Resources.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "engine/core/Log.h"

namespace engine {
namespace {

// One path can hold both a template and an asset. Registering one leaves the other in place.
struct Entry {
  Resources::AssetFactory factory;
  std::shared_ptr<Object> cached;
  std::shared_ptr<const TemplateBuilder> templ;
};

struct Registry {
  std::mutex mutex;
  std::map<std::string, Entry, std::less<>> entries;
  std::string contentRoot;
  std::map<std::string, std::shared_ptr<Object>, std::less<>> files;
};

Registry& R() {
  static Registry r;
  return r;
}

// Strips outer slashes only: "/ui/icons/" becomes "ui/icons", and inner slashes stay.
std::string Normalize(std::string_view p) {
  std::string s(p);
  while (!s.empty() && s.front() == '/') s.erase(s.begin());
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}

}  // namespace

void Resources::RegisterTemplate(std::string path, TemplateBuilder builder) {
  auto& r = R();
  std::lock_guard lock(r.mutex);
  auto& e = r.entries[Normalize(path)];
  e.templ = std::make_shared<const TemplateBuilder>(std::move(builder));
}

void Resources::RegisterAsset(std::string path, AssetFactory factory) {
  auto& r = R();
  std::lock_guard lock(r.mutex);
  auto& e = r.entries[Normalize(path)];
  e.factory = std::move(factory);
  // Without this, loads would keep returning the old factory's asset.
  e.cached.reset();
}

void Resources::RegisterAsset(std::string path, std::shared_ptr<Object> asset) {
  auto& r = R();
  std::lock_guard lock(r.mutex);
  auto& e = r.entries[Normalize(path)];
  // With no factory left, this asset is not rebuilt once it has been destroyed.
  e.factory = nullptr;
  e.cached = std::move(asset);
}

void Resources::Unregister(std::string_view path) {
  auto& r = R();
  std::lock_guard lock(r.mutex);
  auto it = r.entries.find(Normalize(path));
  if (it != r.entries.end()) r.entries.erase(it);
}

void Resources::Clear() {
  auto& r = R();
  std::lock_guard lock(r.mutex);
  r.entries.clear();
  r.files.clear();
}

void Resources::SetContentRoot(std::string folder) {
  auto& r = R();
  std::lock_guard lock(r.mutex);
  r.contentRoot = std::move(folder);
  // File keys are relative to the root, so files cached from the old folder would answer for the
  // new one.
  r.files.clear();
}

TemplateRef Resources::LoadTemplate(std::string_view path) {
  auto& r = R();
  std::lock_guard lock(r.mutex);
  auto key = Normalize(path);
  auto it = r.entries.find(key);
  if (it == r.entries.end() || !it->second.templ) return {};
  return TemplateRef(key, it->second.templ);
}

bool Resources::Exists(std::string_view path) {
  auto& r = R();
  std::lock_guard lock(r.mutex);
  auto it = r.entries.find(Normalize(path));
  return it != r.entries.end() && (it->second.templ || it->second.factory || it->second.cached);
}

std::shared_ptr<Object> Resources::LoadObject(std::string_view path) {
  auto& r = R();
  std::unique_lock lock(r.mutex);
  auto key = Normalize(path);
  auto it = r.entries.find(key);
  if (it != r.entries.end()) {
    auto& e = it->second;
    // A destroyed object counts as not cached, so the factory, if there is one, makes a fresh one.
    if (e.cached && !e.cached->IsDestroyed()) return e.cached;
    if (e.factory) {
      // The factory is copied because the entry may be replaced or erased while the lock is
      // released. The release itself lets a factory load other resources; the mutex is not
      // recursive, so that would otherwise deadlock.
      auto factory = e.factory;
      lock.unlock();
      std::shared_ptr<Object> made;
      try {
        made = factory();
      } catch (...) {
        Log::CurrentException("resource loader " + key);
      }
      lock.lock();
      // Look the entry up again, as the old iterator may be stale by now. A null result is not
      // stored, so the next load runs the factory again.
      auto again = r.entries.find(key);
      if (again != r.entries.end() && made) again->second.cached = made;
      return made;
    }
  }
  // The test matches two dots anywhere in the key, so "a..b" is refused as well as "../a".
  if (r.contentRoot.empty() || key.empty() || key.find("..") != std::string::npos) return nullptr;
  auto fit = r.files.find(key);
  if (fit != r.files.end()) return fit->second;
  namespace fs = std::filesystem;
  fs::path base = fs::path(r.contentRoot) / key;
  std::error_code ec;
  fs::path found;
  // An exact file name wins; otherwise "texts/intro" can match "texts/intro.txt" by its stem.
  if (fs::is_regular_file(base, ec)) {
    found = base;
  } else if (fs::is_directory(base.parent_path(), ec)) {
    // A load names the file without its extension.
    for (auto& de : fs::directory_iterator(base.parent_path(), ec)) {
      if (de.is_regular_file() && de.path().stem() == base.filename()) {
        found = de.path();
        break;
      }
    }
  }
  // A miss is not remembered, so a file added later can still be found.
  if (found.empty()) return nullptr;
  std::ifstream in(found, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  auto asset = std::make_shared<TextAsset>(found.stem().string(), ss.str());
  r.files[key] = asset;
  return asset;
}

std::vector<std::shared_ptr<Object>> Resources::LoadAllObjects(std::string_view folder) {
  std::vector<std::string> keys;
  {
    // Only keys are collected under the lock, because LoadObject takes the same mutex.
    auto& r = R();
    std::lock_guard lock(r.mutex);
    auto prefix = Normalize(folder);
    for (auto& [k, e] : r.entries) {
      if (!(e.factory || e.cached)) continue;
      // The character after the prefix must be a slash: "ui" matches "ui" and "ui/icon" but not
      // "uikit".
      if (prefix.empty() || k == prefix || (k.size() > prefix.size() && k.compare(0, prefix.size(), prefix) == 0 &&
                                            k[prefix.size()] == '/'))
        keys.push_back(k);
    }
  }
  std::vector<std::shared_ptr<Object>> out;
  // Keys come from a sorted map, so results are in path order. Assets that fail to load are left
  // out.
  for (auto& k : keys)
    if (auto o = LoadObject(k)) out.push_back(std::move(o));
  return out;
}

}  // namespace engine
