/*
 * Turns the text zor-server prints into ports and per-room figures. The parsers work on the whole
 * text so far and keep no state between calls, so a caller polls by passing the growing output
 * again. Room lines go through ParseRelayRooms, which hands the tail of a closing line to
 * ParseRelayCounters; lines without a known prefix are passed over.
 */
#include "tools/online-run/ServerLog.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace Zor::Tools {
namespace {

/// The port of "SCHEME://127.0.0.1:PORT/" after `prefix` at the start of a line, or 0.
int PortAfter(std::string_view line, std::string_view prefix) {
  if (line.substr(0, prefix.size()) != prefix) return 0;
  std::string_view rest = line.substr(prefix.size());
  for (std::string_view scheme : {"http://", "https://", "ws://", "wss://"}) {
    if (rest.substr(0, scheme.size()) == scheme) {
      rest.remove_prefix(scheme.size());
      constexpr std::string_view kHost = "127.0.0.1:";
      if (rest.substr(0, kHost.size()) != kHost) return 0;
      rest.remove_prefix(kHost.size());
      // For "40511/api/v1 (database ...)" only "40511" is converted; text that does not start with
      // a number gives 0, which means no port.
      const int port = std::atoi(std::string(rest.substr(0, rest.find('/'))).c_str());
      return port > 0 && port < 65536 ? port : 0;
    }
  }
  return 0;
}

std::int64_t Number(std::string_view text) { return std::strtoll(std::string(text).c_str(), nullptr, 10); }

}  // namespace

ServerPorts ParseServerPorts(std::string_view stdoutText) {
  ServerPorts ports;
  std::istringstream lines{std::string(stdoutText)};
  for (std::string line; std::getline(lines, line);) {
    // The first valid port wins. A line refused by PortAfter leaves the 0, so a later line can
    // still fill it.
    if (!ports.api) ports.api = PortAfter(line, "zor-server: serving ");
    if (!ports.relay) ports.relay = PortAfter(line, "zor-server: relay ");
  }
  return ports;
}

bool ParseRelayCounters(std::string_view text, RelayRoomLog& room) {
  // received N, sent N, dropped N[ (reason n, reason n)]
  std::string s(text);
  long long received = 0, sent = 0, dropped = 0;
  int used = 0;
  // %n stores how many characters were read up to the end of the dropped count and does not add to
  // the 3 that sscanf returns. On a mismatch `room` is left untouched.
  if (std::sscanf(s.c_str(), "received %lld, sent %lld, dropped %lld%n", &received, &sent, &dropped, &used) != 3)
    return false;
  room.received = received;
  room.sent = sent;
  room.dropped = dropped;
  room.drops.clear();
  std::string_view rest = std::string_view(s).substr(static_cast<std::size_t>(used));
  if (rest.substr(0, 2) == " (" && rest.back() == ')') {
    // Cuts the leading " (" and the closing ")", three characters in all, which leaves "rate:fire
    // 2, snapshot:not own id 5".
    rest = rest.substr(2, rest.size() - 3);
    while (!rest.empty()) {
      const std::size_t comma = rest.find(", ");
      const std::string_view item = rest.substr(0, comma);
      // Reasons hold spaces themselves, so the count is split off at the last one: "snapshot:not
      // own id 5" gives "snapshot:not own id" and 5.
      const std::size_t space = item.rfind(' ');
      if (space != std::string_view::npos) room.drops[std::string(item.substr(0, space))] = Number(item.substr(space + 1));
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 2);
    }
  }
  return true;
}

std::map<std::string, RelayRoomLog> ParseRelayRooms(std::string_view stderrText) {
  std::map<std::string, RelayRoomLog> rooms;
  constexpr std::string_view kPrefix = "zor-server: relay room ";
  std::istringstream lines{std::string(stderrText)};
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(kPrefix, 0) != 0) continue;
    const std::string_view rest = std::string_view(line).substr(kPrefix.size());
    const std::size_t colon = rest.find(": ");
    if (colon == std::string_view::npos) continue;
    RelayRoomLog& room = rooms[std::string(rest.substr(0, colon))];
    const std::string_view what = rest.substr(colon + 2);
    const std::size_t open = what.rfind(" connected)");
    if (what.substr(0, 5) == "user " && open != std::string_view::npos) {
      // Searches back from " connected)" for its bracket, so "user b joined (2 connected)" gives
      // 2. Lines of users who left come here too but cannot lower the maximum.
      const std::size_t paren = what.rfind('(', open);
      if (const std::size_t verb = what.find(" joined ("); verb != std::string_view::npos) {
        const std::string user(what.substr(5, verb - 5));
        // A user who reconnects is not added again, so the size of the list is the number of
        // different users.
        if (std::find(room.joined.begin(), room.joined.end(), user) == room.joined.end()) room.joined.push_back(user);
      }
      if (paren != std::string_view::npos) {
        const int connected = static_cast<int>(Number(what.substr(paren + 1, open - paren - 1)));
        if (connected > room.mostConnected) room.mostConnected = connected;
      }
      continue;
    }
    std::string_view counters;
    if (what.substr(0, 7) == "ended (") {
      const std::size_t end = what.find("): ");
      if (end != std::string_view::npos) counters = what.substr(end + 3);
    } else if (what.substr(0, 20) == "stopped while open: ") {
      counters = what.substr(20);
    }
    // The room counts as closed only when the counters could be read; otherwise its closing fields
    // stay as they were.
    if (!counters.empty() && ParseRelayCounters(counters, room)) {
      room.closed = true;
      room.closing = std::string(counters);
    }
  }
  return rooms;
}

}  // namespace Zor::Tools
