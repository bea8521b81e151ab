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
  /// Closes the connection (the relay eliminates the peer once it is lost for good).
  void Leave();

  const std::string& userId() const { return userId_; }
  const std::string& roomId() const { return roomId_; }

 private:
  int apiPort_ = 0;
  std::string token_, userId_, roomId_;
  std::unique_ptr<Networking::Relay::Testing::RelayTestPeer> peer_;
};

}  // namespace Zor::Tools
