#pragma once
// engine::Texture: what every texture has (size, sampling settings). Textures are assets held by shared ownership.
#include <string>
#include <string_view>

#include "engine/core/Asset.h"
#include "engine/render/HideFlags.h"

namespace engine {

/// How texture coordinates outside [0, 1] are sampled.
enum class TextureWrapMode {
  Repeat = 0,     ///< tile the texture
  Clamp = 1,      ///< stretch the edge texels
  Mirror = 2,     ///< tile, mirroring every other tile
  MirrorOnce = 3  ///< mirror once, then clamp
};

/// How texels are filtered when sampled.
enum class FilterMode {
  Point = 0,     ///< nearest texel
  Bilinear = 1,  ///< linear within a mip level
  Trilinear = 2  ///< linear within and between mip levels
};

class Texture : public Asset {
 public:
  Texture(std::string name, int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  TextureWrapMode wrapMode() const { return wrapMode_; }
  void SetWrapMode(TextureWrapMode mode) { wrapMode_ = mode; }
  FilterMode filterMode() const { return filterMode_; }
  void SetFilterMode(FilterMode mode) { filterMode_ = mode; }
  /// Anisotropic filtering level, 0..16 (1 by default); values outside are clamped.
  int anisoLevel() const { return anisoLevel_; }
  void SetAnisoLevel(int level);
  /// Mip levels (1 without a mip chain).
  virtual int mipmapCount() const { return 1; }
  HideFlags hideFlags() const { return hideFlags_; }
  void SetHideFlags(HideFlags flags) { hideFlags_ = flags; }
  std::string_view TypeName() const override { return "Texture"; }

 protected:
  void SetSize(int width, int height);

 private:
  int width_ = 0;
  int height_ = 0;
  TextureWrapMode wrapMode_ = TextureWrapMode::Repeat;
  FilterMode filterMode_ = FilterMode::Bilinear;
  int anisoLevel_ = 1;
  HideFlags hideFlags_ = HideFlags::None;
};

}  // namespace engine
