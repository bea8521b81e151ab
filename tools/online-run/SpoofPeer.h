#pragma once
// SpoofPeer: the extra guest of the "spoof" scenario. It signs in through the game API, queues for a solo match like
// the clients, joins the relay room over wss (after the clients), sends one live snapshot of its own and then one of
// each record that names someone else or lacks a right, and leaves. Each must be dropped and counted by the relay.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Zor::Networking::Relay::Testing {
class RelayTestPeer;
}

namespace Zor::Tools {

class SpoofPeer {
 public:
  SpoofPeer();
  ~SpoofPeer();
  SpoofPeer(const SpoofPeer&) = delete;
  SpoofPeer& operator=(const SpoofPeer&) = delete;

  /// Signs in as a new guest on the API at 127.0.0.1:`apiPort` and queues; false (and `error`) on a failure.
  bool SignInAndQueue(int apiPort, std::string& error);
  /// Polls the API (bounded, 1 s) for the room it was matched into; empty while none.
  std::string PollRoom();
  /// Joins the room's relay at 127.0.0.1:`relayPort` over wss trusting `caFile`; false (and `error`) when refused.
  bool Join(int relayPort, const std::string& caFile, std::string& error);
  /// Sends a live snapshot, then every spoofed record (naming `victimId`, a client of the room, and `otherMatch`);
  /// returns the relay's drop reasons it must count, with how many of each.
  std::map<std::string, std::int64_t> SendSpoofs(const std::string& victimId);
  /// One malformed, oversize or flooding case and how the relay answered it.
  struct CaseResult {
    std::string name;
    std::string outcome;  ///< "dropped" (the connection stayed open), "closed CODE" or "closed without a code"
    bool expected = false;  ///< the answer is one the relay must give for this case
  };
  /// Sends a live snapshot, then each bad case in turn (rejoining after a case that closed the connection): text that
  /// is not JSON, a JSON array, no type, an unknown type, an object as payload, a payload that is not JSON,
  /// wrong-typed fields, 1e999 in a position, 5,000 nested arrays, invalid UTF-8, a binary frame, a 12,289-byte and a
  /// 1 MiB frame, and 10,000 snapshots a second until closed. Blocks for the run of the cases (about 15 s).
  std::vector<CaseResult> SendMalformed(int relayPort, const std::string& caFile);
  /// Closes the connection (the relay eliminates the peer once it is lost for good).
  void Leave();

  /// Connects (again) to the room: over wss trusting `caFile`, or over plain ws when `caFile` is empty.
  bool Connect(int relayPort, const std::string& caFile);
  /// The relay connection of the last Connect or Join; null before.
  Networking::Relay::Testing::RelayTestPeer* peer() const { return peer_.get(); }

  const std::string& userId() const { return userId_; }
  /// The game-API token of its guest sign-in.
  const std::string& token() const { return token_; }
  const std::string& roomId() const { return roomId_; }

 private:
  int apiPort_ = 0;
  std::string token_, userId_, roomId_;
  std::unique_ptr<Networking::Relay::Testing::RelayTestPeer> peer_;
};

}  // namespace Zor::Tools
