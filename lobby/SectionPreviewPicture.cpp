/*
 * Places, shows and hides a picture over the section window, and searches the labels under an
 * object for key words. It keeps no state: the caller holds the pointer that Create returns and
 * hands it to Show and Hide.
 */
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

bool AnyTextContains(const engine::GameObject& root, bool includeInactive, std::string_view name,
                     std::initializer_list<std::string_view> words) {
  for (const engine::Text* text : root.GetComponentsInChildren<engine::Text>(includeInactive)) {
    if (!name.empty() && text->gameObject()->name() != name) continue;
    // Just the label is lowered, not the words, so callers must pass lower-case words: "Team" can
    // never match, while "team" finds "TEAM". An empty word matches the first label that passes
    // the name filter.
    const std::string lowered = engine::ToLowerInvariant(Localization::ZorArabicTextRuntime::LogicalText(*text));
    for (std::string_view word : words) {
      if (lowered.find(word) != std::string::npos) return true;
    }
  }
  return false;
}

}  // namespace Zor::Presentation::SectionPreviewPicture
