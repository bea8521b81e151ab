/*
 * Bind fills whichever widgets the tile has and remembers the item for the button.
 */
#include "presentation/characters/AppearanceItemCard.h"

namespace Zor::Presentation {

void AppearanceItemCard::Bind(const ItemPtr& item, std::shared_ptr<engine::Sprite> preview, bool owned, bool equipped,
                              Pressed onPressed) {
  item_ = item;
  if (previewImage) {
    // Must come before the move below, which leaves `preview` empty.
    previewImage->SetEnabled(preview != nullptr);
    previewImage->SetSprite(std::move(preview));
  }
  if (ownedBadge) ownedBadge->SetActive(owned && !equipped);
  if (lockedBadge) lockedBadge->SetActive(!owned);
  if (equippedBadge) equippedBadge->SetActive(equipped);
  if (button) {
    button->onClick.Clear();
    // The listener reads item_ when pressed, so it passes on the item of the latest Bind.
    button->onClick.Add(this, [this, onPressed = std::move(onPressed)] {
      if (onPressed) onPressed(item_);
    });
  }
}

}  // namespace Zor::Presentation
