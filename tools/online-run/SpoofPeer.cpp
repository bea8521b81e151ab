#include "tools/online-run/SpoofPeer.h"

#include <nlohmann/json.hpp>

#include "backend/service/Crypto.h"
#include "backend/service/testing/HttpClient.h"
#include "networking/NetworkDamageEvent.h"
#include "networking/NetworkLootClaimEvent.h"
#include "networking/NetworkLootDropEvent.h"
#include "networking/NetworkMessageKeys.h"
#include "networking/NetworkPlayerSnapshot.h"
#include "networking/NetworkVehicleSnapshot.h"
#include "networking/relay/testing/RelayTestPeer.h"

namespace Zor::Tools {
namespace {

using Backend::Service::Testing::HttpClient;
using Keys = Networking::NetworkMessageKeys;

nlohmann::json JsonOf(const HttpClient::Reply& reply) {
  return nlohmann::json::parse(reply.body, nullptr, false);
}

double UtcNow() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

SpoofPeer::SpoofPeer() = default;
SpoofPeer::~SpoofPeer() = default;

bool SpoofPeer::SignInAndQueue(int apiPort, std::string& error) {
  apiPort_ = apiPort;
  HttpClient api("127.0.0.1", apiPort);
  const std::string device = Backend::Service::Crypto::RandomHex(16);
  const nlohmann::json guest = {{"device_id", device},
                                {"device_secret", Backend::Service::Crypto::RandomHex(32)},
                                {"username", "QAMpeer" + device.substr(0, 8)},
                                {"display_name", "Peer"}};
  const auto signedIn = api.Request("POST", "/api/v1/auth/guest", guest.dump(), {{"Content-Type", "application/json"}});
  const nlohmann::json body = JsonOf(signedIn);
  if (signedIn.status != 200 || !body.is_object()) {
    error = "guest sign-in answered " + std::to_string(signedIn.status);
    return false;
  }
  token_ = body.value("token", "");
  userId_ = body.contains("user") ? body["user"].value("id", "") : "";
  const nlohmann::json solo = {{"mode", "solo"}, {"region", "me"}, {"max_players", 32}};
  const auto joined = api.Request("POST", "/api/v1/matchmaking/join", solo.dump(),
                                  {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + token_}});
  if (joined.status != 200) {
    error = "matchmaking answered " + std::to_string(joined.status) + " " + joined.body;
    return false;
  }
  const nlohmann::json reply = JsonOf(joined);
  if (reply.is_object() && reply.value("status", "") == "matched" && reply.contains("room"))
    roomId_ = reply["room"].value("id", "");
  return true;
}

std::string SpoofPeer::PollRoom() {
  if (!roomId_.empty()) return roomId_;
  HttpClient api("127.0.0.1", apiPort_, HttpClient::Options{false, std::chrono::milliseconds(1000)});
  const auto current = api.Request("GET", "/api/v1/rooms/current", {}, {{"Authorization", "Bearer " + token_}});
  const nlohmann::json reply = JsonOf(current);
  if (current.status == 200 && reply.is_object() && reply.contains("room") && reply["room"].is_object())
    roomId_ = reply["room"].value("id", "");
  return roomId_;
}

bool SpoofPeer::Join(int relayPort, const std::string& caFile, std::string& error) {
  peer_ = std::make_unique<Networking::Relay::Testing::RelayTestPeer>(
      "wss://127.0.0.1:" + std::to_string(relayPort) + "/ws?matchId=" + roomId_ + "&snapshotBatch=1&combatAuthority=1",
      token_, caFile);
  if (peer_->status() != 101) {
    error = "the relay answered " + std::to_string(peer_->status()) + " " + peer_->error();
    return false;
  }
  return true;
}

std::map<std::string, std::int64_t> SpoofPeer::SendSpoofs(const std::string& victimId) {
  std::map<std::string, std::int64_t> expected;
  if (!peer_) return expected;
  // One live snapshot of its own first: the relay counts it as a live member.
  Networking::NetworkPlayerSnapshot own;
  own.playerId = userId_;
  own.matchId = roomId_;
  own.position = {0, 1, 0};
  own.health = 100;
  own.alive = true;
  own.sentAt = UtcNow();
  peer_->Send(Keys::Snapshot, own);

  Networking::NetworkPlayerSnapshot asVictim = own;
  asVictim.playerId = victimId;
  peer_->Send(Keys::Snapshot, asVictim);
  ++expected["snapshot:not own id"];

  const auto damage = [&](const std::string& attacker, const std::string& sourceType) {
    Networking::NetworkDamageEvent d;
    d.attackerId = attacker;
    d.targetId = victimId;
    d.damage = 90;
    d.sourceType = sourceType;
    d.sourceId = sourceType.empty() ? "" : "grenade-1";
    d.timestamp = UtcNow();
    return d;
  };
  for (const std::string& attacker : {victimId, std::string("zone"), std::string("bot:001")}) {
    peer_->Send(Keys::Damage, damage(attacker, ""));
    ++expected["damage:not own id"];
  }
  peer_->Send(Keys::Damage, damage(userId_, "frag"));
  ++expected["damage:source not empty"];

  Networking::NetworkPlayerSnapshot bot = own;
  bot.playerId = "bot:001";
  peer_->Send(Keys::BotSnapshot, bot);
  ++expected["bot_snapshot:not the authority"];
  peer_->Send(Keys::BotDamage, damage("bot:001", ""));
  ++expected["bot_damage:not the authority"];

  Networking::NetworkLootClaimEvent claim;
  claim.playerId = victimId;
  claim.lootId = "loot-1";
  claim.timestamp = UtcNow();
  peer_->Send(Keys::LootClaim, claim);
  ++expected["loot_claim:not own id"];
  Networking::NetworkLootDropEvent drop;
  drop.playerId = victimId;
  drop.lootId = "drop:" + victimId + ":1";
  drop.timestamp = UtcNow();
  peer_->Send(Keys::LootDrop, drop);
  ++expected["loot_drop:not own id"];

  Networking::NetworkVehicleSnapshot vehicle;
  vehicle.vehicleId = "vehicle-1";
  vehicle.driverId = userId_;
  vehicle.timestamp = UtcNow();
  peer_->Send(Keys::Vehicle, vehicle);
  ++expected["vehicle:not the seat holder"];
  return expected;
}

void SpoofPeer::Leave() {
  if (peer_) peer_->Close(1000);
}

}  // namespace Zor::Tools
