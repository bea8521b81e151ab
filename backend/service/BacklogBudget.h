#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace Zor::Backend::Service {

// A bound on the bytes that all of a server's connections together have queued and not yet written: past it, the
// connections with the most unsent bytes (the slowest readers) go, the largest first, until the rest fit.
class BacklogBudget {
public:
    explicit BacklogBudget(std::size_t maxBytes) : maxBytes_(maxBytes) {}

    // The indexes into `queued` (each connection's unsent bytes) of the connections to drop, largest first; none
    // while the sum stays within the bound.
    std::vector<std::size_t> Over(std::span<const std::size_t> queued) const;
    std::size_t MaxBytes() const { return maxBytes_; }

private:
    std::size_t maxBytes_;
};

} // namespace Zor::Backend::Service
