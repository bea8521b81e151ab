#pragma once
// ServerLog: what the online run reads from zor-server's output: the API and relay ports of its ready lines, and per
// relay room the most connections at once and the closing counters (the "ended (...)" or "stopped while open" line).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Zor::Tools {

struct ServerPorts {
  int api = 0;    ///< from "zor-server: serving http://127.0.0.1:P/api/v1 ..."
  int relay = 0;  ///< from "zor-server: relay wss://127.0.0.1:P/ws"
};

struct RelayRoomLog {
  int mostConnected = 0;
  std::vector<std::string> joined;  ///< user ids in the order they first joined
  bool closed = false;          ///< a closing line was seen
  std::string closing;          ///< its counters text ("received N, sent N, dropped N (...)")
  std::int64_t received = 0;
  std::int64_t sent = 0;
  std::int64_t dropped = 0;
  std::map<std::string, std::int64_t> drops;  ///< by reason
};

/// The ports of the ready lines in `stdoutText` (a port stays 0 until its line is there).
ServerPorts ParseServerPorts(std::string_view stdoutText);
/// The relay rooms of the log in `stderrText`, by room id.
std::map<std::string, RelayRoomLog> ParseRelayRooms(std::string_view stderrText);
/// Reads "received N, sent N, dropped N (reason n, ...)" into `room`; false when it is not of that form.
bool ParseRelayCounters(std::string_view text, RelayRoomLog& room);

}  // namespace Zor::Tools
