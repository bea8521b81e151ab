#pragma once
// engine::Resources: loading by path. Loaders are registered in code (templates and data assets: the stand-ins for
// authored content) and files are read from a content root (TextAsset). A missing path returns null; a loaded asset
// is cached and shared.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Instantiate.h"

namespace engine {

class Resources {
 public:
  using AssetFactory = std::function<std::shared_ptr<Object>()>;

  /// Registers a template builder under a path (replacing any).
  static void RegisterTemplate(std::string path, TemplateBuilder builder);
  /// Registers an asset made on first load (and cached).
  static void RegisterAsset(std::string path, AssetFactory factory);
  /// Registers an existing asset.
  static void RegisterAsset(std::string path, std::shared_ptr<Object> asset);
  /// Forgets a registration.
  static void Unregister(std::string_view path);
  /// Forgets every registration and cached asset.
  static void Clear();
  /// Sets the folder that file loads read from (empty: none).
  static void SetContentRoot(std::string folder);

  /// The template at `path`, or an invalid TemplateRef.
  static TemplateRef LoadTemplate(std::string_view path);
  /// The asset at `path` when it is a T, or null. Files under the content root load as TextAsset.
  template <class T>
  static std::shared_ptr<T> Load(std::string_view path) {
    return std::dynamic_pointer_cast<T>(LoadObject(path));
  }
  /// Every asset of type T registered at `folder` or below it, in path order.
  template <class T>
  static std::vector<std::shared_ptr<T>> LoadAll(std::string_view folder) {
    std::vector<std::shared_ptr<T>> out;
    for (auto& o : LoadAllObjects(folder))
      if (auto t = std::dynamic_pointer_cast<T>(o)) out.push_back(std::move(t));
    return out;
  }
  static std::shared_ptr<Object> LoadObject(std::string_view path);
  static std::vector<std::shared_ptr<Object>> LoadAllObjects(std::string_view folder);
  /// True when a template or asset is registered at the path.
  static bool Exists(std::string_view path);
};

}  // namespace engine
