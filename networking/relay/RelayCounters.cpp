/*
 * Tallies one room's drops by reason and renders all its counts as a line of text.
 */
#include "networking/relay/RelayCounters.h"

namespace Zor::Networking::Relay {

void RelayCounters::Dropped(std::string_view reason) {
  auto it = drops_.find(reason);
  // A std::string key is built only at a reason's first drop; the entry starts at 0 and the
  // increment below makes it 1.
  if (it == drops_.end()) it = drops_.emplace(std::string(reason), 0).first;
  ++it->second;
}

std::int64_t RelayCounters::dropped(std::string_view reason) const {
  const auto it = drops_.find(reason);
  return it == drops_.end() ? 0 : it->second;
}

std::int64_t RelayCounters::droppedTotal() const {
  std::int64_t total = 0;
  for (const auto& [reason, count] : drops_) total += count;
  return total;
}

std::string RelayCounters::Format() const {
  std::string out = "received " + std::to_string(received_) + ", sent " + std::to_string(sent_) + ", dropped " +
                    std::to_string(droppedTotal());
  if (drops_.empty()) return out;
  out += " (";
  bool first = true;
  // Reasons follow the map's sorted order, for example "dropped 3 (binary 1, unparsable 2)".
  for (const auto& [reason, count] : drops_) {
    if (!first) out += ", ";
    first = false;
    out += reason + " " + std::to_string(count);
  }
  out += ")";
  return out;
}

}  // namespace Zor::Networking::Relay
