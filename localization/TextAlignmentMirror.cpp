/*
 * Maps an anchor to the opposite side of its row, one function per direction. Anchors already on
 * the target side fall through unchanged, so applying the same function again to its own result
 * changes nothing.
 */
#include "localization/TextAlignmentMirror.h"

namespace Zor::Localization {

using engine::TextAnchor;

TextAnchor TextAlignmentMirror::LeftToRight(TextAnchor alignment) {
  switch (alignment) {
    case TextAnchor::UpperLeft:
      return TextAnchor::UpperRight;
    case TextAnchor::MiddleLeft:
      return TextAnchor::MiddleRight;
    case TextAnchor::LowerLeft:
      return TextAnchor::LowerRight;
    default:
      return alignment;
  }
}

TextAnchor TextAlignmentMirror::RightToLeft(TextAnchor alignment) {
  switch (alignment) {
    case TextAnchor::UpperRight:
      return TextAnchor::UpperLeft;
    case TextAnchor::MiddleRight:
      return TextAnchor::MiddleLeft;
    case TextAnchor::LowerRight:
      return TextAnchor::LowerLeft;
    default:
      return alignment;
  }
}

}  // namespace Zor::Localization
