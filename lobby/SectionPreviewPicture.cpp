#include "lobby/SectionPreviewPicture.h"

#include <string>

#include "engine/text/Text.h"
#include "engine/ui/Text.h"
#include "hud/HudCanvasBuilder.h"
#include "localization/ZorArabicTextRuntime.h"

namespace Zor::Presentation::SectionPreviewPicture {

engine::RawImage* Create(engine::Transform* modal, std::string_view name) {
  engine::RawImage* picture = Hud::HudCanvasBuilder::CreateRawImage(
      modal, name, nullptr, engine::Rect(0.0f, 0.0f, 1.0f, 1.0f), engine::Color(1.0f, 1.0f, 1.0f, 1.0f), false);
  Hud::HudCanvasBuilder::Stretch(picture->rectTransform(), {0.58f, 0.35f}, {0.94f, 0.67f});
  return picture;
}

void Show(engine::RawImage& picture) {
  picture.gameObject()->SetActive(true);
  picture.transform()->SetAsLastSibling();
}

void Hide(engine::RawImage* picture) {
  if (picture) picture->gameObject()->SetActive(false);
}

namespace {

using Localization::ZorArabicTextRuntime;

/// The text as written: a label shaped for Arabic display holds presentation forms in visual order, so its logical
/// text (kept beside it) is read instead while the label still shows exactly that text shaped.
std::string_view LogicalText(const engine::Text& text) {
  const auto* logical = text.gameObject()->GetComponent<ZorArabicTextRuntime::LogicalArabicText>();
  if (logical && ZorArabicTextRuntime::ShapeMultiline(logical->Logical) == text.text()) return logical->Logical;
  return text.text();
}

}  // namespace

bool AnyTextContains(const engine::GameObject& root, bool includeInactive, std::string_view name,
                     std::initializer_list<std::string_view> words) {
  for (const engine::Text* text : root.GetComponentsInChildren<engine::Text>(includeInactive)) {
    if (!name.empty() && text->gameObject()->name() != name) continue;
    const std::string lowered = engine::ToLowerInvariant(LogicalText(*text));
    for (std::string_view word : words) {
      if (lowered.find(word) != std::string::npos) return true;
    }
  }
  return false;
}

}  // namespace Zor::Presentation::SectionPreviewPicture
