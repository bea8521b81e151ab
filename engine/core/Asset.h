#pragma once
// engine::Asset: the base of shared assets (meshes, materials, textures, clips, data-asset records). Assets are
// held by shared ownership (std::shared_ptr); Destroy(asset) marks it (weak Refs test false) and it is freed when the
// last holder lets go. Nothing is unloaded implicitly at a scene load.
#include <string>
#include <string_view>

#include "engine/core/Object.h"

namespace engine {

class Asset : public Object {
 public:
  Asset() = default;
  explicit Asset(std::string name) : Object(std::move(name)) {}
  std::string_view TypeName() const override { return "Asset"; }
};

/// A text or binary file loaded from the content root.
class TextAsset final : public Asset {
 public:
  TextAsset(std::string name, std::string bytes) : Asset(std::move(name)), bytes_(std::move(bytes)) {}
  const std::string& text() const { return bytes_; }
  const std::string& bytes() const { return bytes_; }
  std::string_view TypeName() const override { return "TextAsset"; }

 private:
  std::string bytes_;
};

}  // namespace engine
