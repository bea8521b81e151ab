/*
 * Derives the preferred size from the texture; fabs keeps it positive for negative extents, so 256
 * pixels at width -0.5 give 128.
 */
#include "engine/ui/RawImage.h"

#include <cmath>

namespace engine {

float RawImage::preferredWidth() const {
  return texture_ ? static_cast<float>(texture_->width()) * std::fabs(uvRect_.width) : 0.0f;
}

float RawImage::preferredHeight() const {
  return texture_ ? static_cast<float>(texture_->height()) * std::fabs(uvRect_.height) : 0.0f;
}

}  // namespace engine
