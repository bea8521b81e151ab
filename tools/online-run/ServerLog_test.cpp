/*
 * Feeds made-up server output to the parsers and compares the fields they fill, with no server
 * running. One test covers the ready lines and their ports, the other the life of two relay rooms
 * from the first join to the closing line.
 */
#include "tools/online-run/ServerLog.h"

#include <gtest/gtest.h>

namespace Zor::Tools {
namespace {

TEST(ServerLogTest, ReadyLinesGiveBothPortsAndNothingElseCounts) {
  EXPECT_EQ(ParseServerPorts("").api, 0);
  const ServerPorts ports = ParseServerPorts(
      "zor-server: serving http://127.0.0.1:40511/api/v1 (database /x/game_api.sqlite3)\n"
      "zor-server: relay wss://127.0.0.1:43883/ws\n");
  EXPECT_EQ(ports.api, 40511);
  EXPECT_EQ(ports.relay, 43883);
  // Only loopback, only the ready lines' own prefix, and a line still being written is not read.
  const ServerPorts odd = ParseServerPorts(
      "zor-server: serving http://0.0.0.0:1/api/v1\nnoise zor-server: relay wss://127.0.0.1:2/ws\n"
      "zor-server: relay wss://127.0.0.1:99999/ws\n");
  EXPECT_EQ(odd.api, 0);
  EXPECT_EQ(odd.relay, 0);
}

TEST(ServerLogTest, RoomsGiveTheirMostConnectionsAndClosingCounters) {
  const auto rooms = ParseRelayRooms(
      "zor-server: relay room r1: user a joined (1 connected)\n"
      "zor-server: relay room r1: user b joined (2 connected)\n"
      "zor-server: relay room r1: user b left (1 connected)\n"
      "zor-server: relay room r2: user c joined (1 connected)\n"
      "zor-server: GET /api/v1/rooms/current 200 0.57ms\n"
      "zor-server: relay room r1: ended (finished): received 120, sent 400, dropped 7 (rate:fire 2, "
      "snapshot:not own id 5)\n"
      "zor-server: relay room r2: stopped while open: received 3, sent 2, dropped 0\n");
  ASSERT_EQ(rooms.size(), 2u);
  const RelayRoomLog& r1 = rooms.at("r1");
  // The connected count went 1, 2, 1, and the highest one stays.
  EXPECT_EQ(r1.mostConnected, 2);
  EXPECT_EQ(r1.joined, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(r1.closed);
  EXPECT_EQ(r1.received, 120);
  EXPECT_EQ(r1.sent, 400);
  EXPECT_EQ(r1.dropped, 7);
  // The reasons keep their colon and spaces, and their counts 2 and 5 add up to the 7 dropped.
  EXPECT_EQ(r1.drops, (std::map<std::string, std::int64_t>{{"rate:fire", 2}, {"snapshot:not own id", 5}}));
  // r2 closes with the other wording and has no bracketed reasons, so its map stays empty.
  EXPECT_TRUE(rooms.at("r2").closed);
  EXPECT_TRUE(rooms.at("r2").drops.empty());
  RelayRoomLog bad;
  EXPECT_FALSE(ParseRelayCounters("received many", bad));
}

}  // namespace
}  // namespace Zor::Tools
