#pragma once
// Pictures the lobby's preview services put into the section window ("LobbySectionModal"): the shared placement on
// the window's right half and the text tests that decide which page is open.
#include <initializer_list>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/ui/RawImage.h"

namespace Zor::Presentation::SectionPreviewPicture {

/// The section window's object name.
inline constexpr std::string_view ModalName = "LobbySectionModal";

/// A new raw image `name` under the window: anchors (0.58, 0.35) to (0.94, 0.67), zero offsets, white, no raycast
/// target, no texture.
engine::RawImage* Create(engine::Transform* modal, std::string_view name);
/// Activates the picture and makes it the window's last child, so it is drawn over the page.
void Show(engine::RawImage& picture);
/// Deactivates the picture's object when there is one.
void Hide(engine::RawImage* picture);
/// True when a text element under `root` (its name equal to `name` unless `name` is empty; inactive ones too when
/// `includeInactive`) has a lower-cased text containing one of `words`; Arabic labels are read as written, not as
/// shaped for display.
bool AnyTextContains(const engine::GameObject& root, bool includeInactive, std::string_view name,
                     std::initializer_list<std::string_view> words);

}  // namespace Zor::Presentation::SectionPreviewPicture
