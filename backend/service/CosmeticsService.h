#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>

namespace Zor::Backend::Service {

class Clock;
class Database;
class RequestBody;

// Owned cosmetic items and the equipped loadout (one item per slot).
// Every account owns the starter catalogue; other items are owned once granted on the server.
class CosmeticsService {
public:
    CosmeticsService(Database& db, const Clock& clock);

    // GET "/cosmetics/owned": `items`, the starter ids then the granted ones.
    nlohmann::json Owned(const std::string& userId);
    // GET "/cosmetics/equipped": `loadout`, absent while the player never saved one.
    nlohmann::json Equipped(const std::string& userId);
    // POST "/cosmetics/equipped": stores the six `*_item_id` keys after checking each against the owned items
    // of its slot (a blank or absent slot takes its default item); returns `loadout`.
    nlohmann::json SaveEquipped(const std::string& userId, const RequestBody& body);
    // Gives a player an item for a slot (for items sold or awarded on the server).
    void Grant(const std::string& userId, std::string_view itemId, std::string_view slot);

private:
    Database& db_;
    const Clock& clock_;
};

} // namespace Zor::Backend::Service
