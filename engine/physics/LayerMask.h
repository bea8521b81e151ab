#pragma once
// engine::LayerMask: a set of the 32 object layers, one bit per layer. Layer names belong to the current application
// (layer 0 is "Default"; a few further layers carry the usual engine names, the rest are unnamed until named).
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

struct LayerMask {
  /// The bits: layer n is bit (1 << n).
  int value = 0;

  constexpr LayerMask() = default;
  constexpr LayerMask(int bits) : value(bits) {}
  constexpr operator int() const { return value; }

  /// No layer.
  static constexpr LayerMask Nothing() { return LayerMask(0); }
  /// Every layer.
  static constexpr LayerMask Everything() { return LayerMask(-1); }
  /// True when the mask holds `layer` (0-31; false for other values).
  constexpr bool Contains(int layer) const {
    return layer >= 0 && layer < 32 && (static_cast<unsigned>(value) & (1u << layer)) != 0;
  }

  /// The mask of the named layers; an unknown name adds nothing and logs a warning.
  static LayerMask GetMask(std::initializer_list<std::string_view> layerNames);
  /// The layer with this name, or -1.
  static int NameToLayer(std::string_view layerName);
  /// The name of a layer ("" when unnamed or out of range).
  static std::string LayerToName(int layer);
  /// Names a layer (0-31; other values are refused with a warning). An empty name clears it.
  static void SetLayerName(int layer, std::string name);
};

}  // namespace engine
