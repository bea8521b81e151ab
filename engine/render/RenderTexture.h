#pragma once
// engine::RenderTexture: a texture cameras render into. Headless it holds its settings and whether it was created;
// renders into it are counted.
#include <string>
#include <string_view>

#include "engine/render/Texture.h"

namespace engine {

/// The colour format of a render texture.
enum class RenderTextureFormat {
  ARGB32 = 0,      ///< 8 bits per channel
  Depth = 1,       ///< depth only
  ARGBHalf = 2,    ///< 16-bit float channels
  RGB565 = 4,      ///< 16-bit colour, no alpha
  ARGB4444 = 5,    ///< 4 bits per channel
  Default = 7,     ///< the platform's default colour format
  DefaultHDR = 9,  ///< the platform's default HDR format
  R8 = 16          ///< 8-bit single channel
};

class RenderTexture final : public Texture {
 public:
  /// `depth` is the depth buffer's bits (0, 16, 24 or 32; other values are rounded up to one of them).
  RenderTexture(int width, int height, int depth, RenderTextureFormat format = RenderTextureFormat::Default,
                std::string name = "");

  RenderTextureFormat format() const { return format_; }
  int depth() const { return depth_; }
  /// Multisampling samples: 1, 2, 4 or 8 (others are rounded down to one of them).
  int antiAliasing() const { return antiAliasing_; }
  void SetAntiAliasing(int samples);
  bool useMipMap() const { return useMipMap_; }
  void SetUseMipMap(bool v) { useMipMap_ = v; }
  int mipmapCount() const override;
  /// Changes the size; refused with an error while created.
  bool SetSize(int width, int height);

  /// Allocates the texture (headless: marks it created); true when created.
  bool Create();
  /// Frees it; created again on the next Create or render.
  void Release();
  bool IsCreated() const { return created_; }
  /// How many camera renders went into it.
  int renderCount() const { return renderCount_; }
  /// Records one render into the texture (creating it when needed). Called by cameras.
  void RecordRender();
  std::string_view TypeName() const override { return "RenderTexture"; }

 private:
  RenderTextureFormat format_;
  int depth_ = 24;
  int antiAliasing_ = 1;
  bool useMipMap_ = false;
  bool created_ = false;
  int renderCount_ = 0;
};

}  // namespace engine
