#pragma once
// TextAlignmentMirror: turns a text's alignment to the reading direction. Only the left and right anchors of the
// three rows change; centred anchors stay.
#include "engine/render/TextAnchor.h"

namespace Zor::Localization {

class TextAlignmentMirror {
 public:
  /// Upper, middle and lower left become the same row's right; any other alignment is unchanged.
  static constexpr engine::TextAnchor LeftToRight(engine::TextAnchor alignment) {
    using A = engine::TextAnchor;
    return alignment == A::UpperLeft    ? A::UpperRight
           : alignment == A::MiddleLeft ? A::MiddleRight
           : alignment == A::LowerLeft  ? A::LowerRight
                                        : alignment;
  }
  /// Upper, middle and lower right become the same row's left; any other alignment is unchanged.
  static constexpr engine::TextAnchor RightToLeft(engine::TextAnchor alignment) {
    using A = engine::TextAnchor;
    return alignment == A::UpperRight    ? A::UpperLeft
           : alignment == A::MiddleRight ? A::MiddleLeft
           : alignment == A::LowerRight  ? A::LowerLeft
                                         : alignment;
  }

  TextAlignmentMirror() = delete;
};

}  // namespace Zor::Localization
