/*
 * Turns the safe area from pixels into anchor fractions of the screen. Awake, OnEnable and Update
 * all end in Apply, which writes the rectangle and then stores the area it used and the screen
 * size, the values Update compares with.
 */
#include "hud/MobileSafeArea.h"

#include <cmath>

#include "engine/core/Screen.h"
#include "engine/math/Mathf.h"

namespace Zor::Hud {
namespace {

bool Degenerate(const engine::Rect& r) {
  // NaN fails every ordered comparison, so a NaN width would slip past the size tests without this
  // check.
  const bool finite = std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
  return !finite || r.width <= 1.0f || r.height <= 1.0f;
}

}  // namespace

void MobileSafeArea::Awake() {
  if (!rectTransform) rectTransform = GetComponent<engine::RectTransform>();
  Apply();
}

void MobileSafeArea::OnEnable() { Apply(); }

void MobileSafeArea::Update() {
  const engine::Rect area = engine::Screen::safeArea();
  const bool same = area.x == lastSafeArea.x && area.y == lastSafeArea.y && area.width == lastSafeArea.width &&
                    area.height == lastSafeArea.height && engine::Screen::width() == lastScreenWidth &&
                    engine::Screen::height() == lastScreenHeight;
  if (!same) Apply();
}

void MobileSafeArea::Apply() {
  if (!rectTransform) rectTransform = GetComponent<engine::RectTransform>();
  engine::RectTransform* rect = rectTransform.get();
  const int width = engine::Screen::width();
  const int height = engine::Screen::height();
  if (!rect || width <= 0 || height <= 0) return;
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  engine::Rect area = engine::Screen::safeArea();
  if (Degenerate(area)) area = engine::Rect(0.0f, 0.0f, w, h);
  // With a 2080 wide screen and an area from x 40, 2000 wide, the anchors become 40/2080 = 0.0192
  // and 2040/2080 = 0.9808. Clamping cuts off an area that reaches past the screen.
  engine::Vector2 anchorMin(engine::Mathf::Clamp01(area.x / w), engine::Mathf::Clamp01(area.y / h));
  engine::Vector2 anchorMax(engine::Mathf::Clamp01((area.x + area.width) / w),
                            engine::Mathf::Clamp01((area.y + area.height) / h));
  // One narrow axis resets both: 1000 of 2000 pixels is a span of 0.5, below 0.55.
  if (anchorMax.x - anchorMin.x < kMinimumSpan || anchorMax.y - anchorMin.y < kMinimumSpan) {
    anchorMin = {0.0f, 0.0f};
    anchorMax = {1.0f, 1.0f};
  }
  rect->SetAnchorMin(anchorMin);
  rect->SetAnchorMax(anchorMax);
  rect->SetOffsetMin({0.0f, 0.0f});
  rect->SetOffsetMax({0.0f, 0.0f});
  lastSafeArea = area;
  lastScreenWidth = width;
  lastScreenHeight = height;
}

}  // namespace Zor::Hud
