#pragma once
// engine::HideFlags: how an asset made at run time is treated by tools and saving.
#include <cstdint>

namespace engine {

/// Bit flags; combine with | and test with HasHideFlag.
enum class HideFlags : std::uint32_t {
  None = 0,                    ///< an ordinary asset
  HideInHierarchy = 1,         ///< not listed by tools
  HideInInspector = 2,         ///< not shown for editing
  DontSaveInEditor = 4,        ///< never written into a saved scene
  NotEditable = 8,             ///< read-only in tools
  DontSaveInBuild = 16,        ///< left out of builds
  DontUnloadUnusedAsset = 32,  ///< kept by unused-asset sweeps
  DontSave = 52,               ///< DontSaveInEditor | DontSaveInBuild | DontUnloadUnusedAsset
  HideAndDontSave = 61         ///< DontSave | HideInHierarchy | NotEditable
};

constexpr HideFlags operator|(HideFlags a, HideFlags b) {
  return static_cast<HideFlags>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
/// True when every bit of `flag` is set in `flags`.
constexpr bool HasHideFlag(HideFlags flags, HideFlags flag) {
  return (static_cast<std::uint32_t>(flags) & static_cast<std::uint32_t>(flag)) == static_cast<std::uint32_t>(flag);
}

}  // namespace engine
