#pragma once
// AppearanceItemCard: one item tile of an authored appearance panel: its preview picture, the owned, locked and
// equipped badges, and a press callback with the card's item. Binding again replaces the earlier callback.
#include <functional>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "presentation/characters/CosmeticItemDefinition.h"

namespace Zor::Presentation {

class AppearanceItemCard : public engine::Behaviour {
  ZOR_COMPONENT(AppearanceItemCard)
 public:
  using ItemPtr = std::shared_ptr<CosmeticItemDefinition>;
  using Pressed = std::function<void(const ItemPtr&)>;

  /// Shows `item`: the picture (the image switched on exactly when there is one), the owned badge when owned and not
  /// equipped, the locked badge when not owned, the equipped badge when equipped; the button calls `onPressed` with
  /// the item (nothing when it is empty), replacing every earlier listener.
  void Bind(const ItemPtr& item, std::shared_ptr<engine::Sprite> preview, bool owned, bool equipped, Pressed onPressed);
  const ItemPtr& Item() const { return item_; }

  // Authored.
  engine::Ref<engine::Image> previewImage;
  engine::Ref<engine::GameObject> ownedBadge;
  engine::Ref<engine::GameObject> lockedBadge;
  engine::Ref<engine::GameObject> equippedBadge;
  engine::Ref<engine::Button> button;
  ZOR_FIELDS(previewImage, ownedBadge, lockedBadge, equippedBadge, button)

 private:
  ItemPtr item_;
};

}  // namespace Zor::Presentation
