#pragma once
// RelaySettings: the limits and timings of the match relay; defaults written at the field. Times in milliseconds.
#include <cstddef>
#include <cstdint>

namespace Zor::Networking::Relay {

struct RelaySettings {
  // Inbound messages.
  std::size_t maxInboundBytes = 12288;     ///< a client's largest envelope; more closes with 1009 unread
  int badInputLimit = 50;                  ///< unparsable or refused records within badInputWindowMs close with 1008
  std::int64_t badInputWindowMs = 10'000;
  std::int64_t floodCloseMs = 10'000;      ///< over a rate limit for this long closes with 1008
  // Rates per connection and key, per second: twice a correct client's.
  int snapshotRate = 30;
  int fireRate = 30;
  int damageRate = 60;
  int claimRate = 20;           ///< plus claimRatePerBot for the bot authority, which claims for its bots
  int claimRatePerBot = 2;
  int botSnapshotRatePerBot = 20;
  int botDamageRatePerBot = 20;
  int maxBots = 96;             ///< distinct bot ids a room takes

  // Outbound.
  std::int64_t snapshotFlushMs = 66;      ///< snapshots go out to each recipient in batches at this interval
  int batchEntries = 96;                  ///< at most this many snapshots in one batch
  std::size_t batchBytes = 65536;         ///< and at most this many bytes per batch message
  std::size_t maxBacklogBytes = 2u << 20; ///< a connection whose unsent bytes pass this is closed (~8 s of a match)
  std::size_t maxRelayBacklogBytes = 256u << 20;  ///< past this many unsent bytes of all connections together,
                                                  ///< the connections with the most are dropped, largest first

  // Match.
  std::int64_t clockStartDelayMs = 10'000;  ///< the clock starts this long after the first join at the latest
  float countdownSeconds = 8.0f;
  std::int64_t worldStateIntervalMs = 1'000;
  std::int64_t matchStateIntervalMs = 1'000;
  std::int64_t matchStateDelayMs = 1'000;   ///< after a connection's first clocked world state, during the countdown
  std::int64_t killCreditMs = 10'000;       ///< the last attacker of this long ago gets an elimination
  std::int64_t zoneProbeSpacingMs = 100;
  std::int64_t zoneProbeMaxMs = 1'000;      ///< a probe deals at most this much time of zone damage
  std::int64_t zoneFirstProbeMs = 500;      ///< the time a player's first probe deals (the client's zone tick)
  std::int64_t botZoneIntervalMs = 500;
  int maxLootKeys = 50'000;                 ///< past this many loot keys a room refuses claims of new keys

  // Local test mode (zor-server --relay-local-test, loopback only): an upgrade without an Authorization header is
  // let in to a classic room made on first connect for any match id, and the connection is bound to the player id
  // of its first record, then checked like a bearer-bound one.
  bool localTest = false;

  // Connections and rooms.
  std::int64_t pingAfterMs = 5'000;         ///< a connection silent this long is pinged
  std::int64_t silentCloseMs = 10'000;      ///< and closed when silent this long
  std::int64_t lostGraceMs = 20'000;        ///< a lost player is eliminated after this long
  std::int64_t finishedLingerMs = 60'000;   ///< a room ends this long after its match finished
  std::int64_t emptyLingerMs = 60'000;      ///< or this long after its last connection ended
};

}  // namespace Zor::Networking::Relay
