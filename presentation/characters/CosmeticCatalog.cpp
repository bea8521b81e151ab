/*
 * Resolves item ids through a map filled once from the item list.
 */
#include "presentation/characters/CosmeticCatalog.h"

#include "engine/text/Text.h"

namespace Zor::Presentation {

CosmeticCatalog::ItemPtr CosmeticCatalog::Find(const std::optional<std::string>& itemId) const {
  if (!itemId || engine::IsBlank(*itemId)) return nullptr;
  if (!lookup_) {
    lookup_.emplace();
    for (const ItemPtr& item : items) {
      // Assigning through the index operator, unlike emplace, lets a later duplicate replace the
      // earlier entry.
      if (item && !engine::IsBlank(item->itemId)) (*lookup_)[item->itemId] = item;
    }
  }
  const auto it = lookup_->find(*itemId);
  return it == lookup_->end() ? nullptr : it->second;
}

}  // namespace Zor::Presentation
