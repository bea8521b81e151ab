#include "backend/service/BacklogBudget.h"

#include <algorithm>
#include <numeric>

namespace Zor::Backend::Service {

std::vector<std::size_t> BacklogBudget::Over(std::span<const std::size_t> queued) const
{
    std::size_t total = std::accumulate(queued.begin(), queued.end(), std::size_t{0});
    std::vector<std::size_t> drop;
    if (total <= maxBytes_) {
        return drop;
    }
    std::vector<std::size_t> order(queued.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Largest first; among equals the earlier connection first, so that the choice does not depend on the sort.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return queued[a] != queued[b] ? queued[a] > queued[b] : a < b;
    });
    for (const std::size_t i : order) {
        if (total <= maxBytes_ || queued[i] == 0) {
            break;
        }
        drop.push_back(i);
        total -= queued[i];
    }
    return drop;
}

} // namespace Zor::Backend::Service
