#pragma once
// CosmeticCatalog: an authored catalog of cosmetic item definitions. Its id look-up is built on the first Find with a
// non-blank id and kept for the life of the asset (entries added to `items` afterwards are not found by Find); a
// later entry with the same id wins. GetBySlot and All are lazy views over `items`.
#include <map>
#include <memory>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Asset.h"
#include "presentation/characters/CosmeticItemDefinition.h"

namespace Zor::Presentation {

class CosmeticCatalog final : public engine::Asset {
 public:
  using ItemPtr = std::shared_ptr<CosmeticItemDefinition>;

  CosmeticCatalog() : engine::Asset("CosmeticCatalog") {}
  std::string_view TypeName() const override { return "CosmeticCatalog"; }

  /// The definition with exactly this id, or none; a blank id (none, empty or white space) gives none at once.
  ItemPtr Find(const std::optional<std::string>& itemId) const;
  /// The non-empty entries of `items` in `slot`, in array order (evaluated as iterated).
  auto GetBySlot(CosmeticSlot slot) const {
    return items | std::views::filter([slot](const ItemPtr& item) { return item && item->slot == slot; });
  }
  /// Every non-empty entry of `items`, in array order (evaluated as iterated).
  auto All() const {
    return items | std::views::filter([](const ItemPtr& item) { return item != nullptr; });
  }

  std::vector<ItemPtr> items;  ///< authored; entries may be empty

 private:
  mutable std::optional<std::map<std::string, ItemPtr, std::less<>>> lookup_;  // built on first use, not serialised
};

}  // namespace Zor::Presentation
