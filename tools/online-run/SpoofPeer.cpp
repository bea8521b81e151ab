/*
 * Plays one more guest against a local server and sends the relay records it has to refuse.
 * Sign-in stores the token and user id, matchmaking or PollRoom stores the room id, and Connect
 * needs both the token and the room to open the relay connection. SendSpoofs and SendMalformed
 * then write to that connection, and each returns what a caller can hold against the relay's
 * behaviour. The calls must come in this order: SignInAndQueue, PollRoom until it gives a room,
 * Join, one of the two sending methods, Leave.
 */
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
#include "networking/wire/NetworkWireCodec.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

namespace Zor::Tools {
namespace {

using Backend::Service::Testing::HttpClient;
using Keys = Networking::NetworkMessageKeys;

nlohmann::json JsonOf(const HttpClient::Reply& reply) {
  // With exceptions switched off, a body that is not JSON gives a discarded value, for which
  // is_object() is false; callers test that before they read fields.
  return nlohmann::json::parse(reply.body, nullptr, false);
}

// Wall-clock seconds with their fraction, used as the time stamp in the records sent below.
double UtcNow() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

// Both are defined here because the header only declares RelayTestPeer, and the unique_ptr needs
// the complete type to destroy it.
SpoofPeer::SpoofPeer() = default;
SpoofPeer::~SpoofPeer() = default;

bool SpoofPeer::SignInAndQueue(int apiPort, std::string& error) {
  apiPort_ = apiPort;
  HttpClient api("127.0.0.1", apiPort);
  // A random device id makes each call sign in as a different guest; its first eight characters
  // also go into the username.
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
  // The join may already find a match. Otherwise roomId_ stays empty and PollRoom asks for it
  // later.
  if (reply.is_object() && reply.value("status", "") == "matched" && reply.contains("room"))
    roomId_ = reply["room"].value("id", "");
  return true;
}

std::string SpoofPeer::PollRoom() {
  // Once known, the room is kept and the API is not asked again.
  if (!roomId_.empty()) return roomId_;
  HttpClient api("127.0.0.1", apiPort_, HttpClient::Options{false, std::chrono::milliseconds(1000)});
  const auto current = api.Request("GET", "/api/v1/rooms/current", {}, {{"Authorization", "Bearer " + token_}});
  const nlohmann::json reply = JsonOf(current);
  // The room is tested for being an object because value() throws on other kinds, null included.
  if (current.status == 200 && reply.is_object() && reply.contains("room") && reply["room"].is_object())
    roomId_ = reply["room"].value("id", "");
  return roomId_;
}

bool SpoofPeer::Connect(int relayPort, const std::string& caFile) {
  // Replaces an earlier connection, whose object is destroyed only after the new one has been
  // made. roomId_ goes into the address, so it must be filled by now.
  peer_ = std::make_unique<Networking::Relay::Testing::RelayTestPeer>(
      (caFile.empty() ? "ws://127.0.0.1:" : "wss://127.0.0.1:") + std::to_string(relayPort) + "/ws?matchId=" + roomId_ + "&snapshotBatch=1&combatAuthority=1",
      token_, caFile);
  // 101 is the HTTP status of an accepted WebSocket upgrade.
  return peer_->status() == 101;
}

bool SpoofPeer::Join(int relayPort, const std::string& caFile, std::string& error) {
  if (!Connect(relayPort, caFile)) {
    // peer_ is set even after a refused connection, so its status and error can be read here.
    error = "the relay answered " + std::to_string(peer_->status()) + " " + peer_->error();
    return false;
  }
  return true;
}

// Raises the expected count of a reason right beside each refused send, so a record added here
// needs its reason too. The fixed set makes ten drops under eight reasons; the peer's own live
// snapshot is not among them. Null is only tested for a call before Connect.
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

  // A copy of the accepted snapshot in which only the id differs, so the id is what the relay has
  // to object to.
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
    // A source id is set only together with a source type, so the records sent with "" differ from
    // honest damage in the attacker alone.
    d.sourceId = sourceType.empty() ? "" : "grenade-1";
    d.timestamp = UtcNow();
    return d;
  };
  // Another player, the zone and a bot: three attackers that are not this peer, all counted under
  // the same reason.
  for (const std::string& attacker : {victimId, std::string("zone"), std::string("bot:001")}) {
    peer_->Send(Keys::Damage, damage(attacker, ""));
    ++expected["damage:not own id"];
  }
  // Here the attacker is the peer itself, so the ownership rule is met and the filled source is
  // what gets refused.
  peer_->Send(Keys::Damage, damage(userId_, "frag"));
  ++expected["damage:source not empty"];

  // Bot records are for the bot authority. The expected reasons hold only while a client has that
  // role, which is why the peer has to enter the room after the clients.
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
  // The driver is the peer's own id, so the refusal is about the seat it does not hold.
  vehicle.driverId = userId_;
  vehicle.timestamp = UtcNow();
  peer_->Send(Keys::Vehicle, vehicle);
  ++expected["vehicle:not the seat holder"];
  return expected;
}

// Runs the cases in table order and records for each what the relay did beside whether that was
// allowed. It needs an earlier Connect and returns an empty list without one.
std::vector<SpoofPeer::CaseResult> SpoofPeer::SendMalformed(int relayPort, const std::string& caFile) {
  std::vector<CaseResult> results;
  if (!peer_) return results;
  Networking::NetworkPlayerSnapshot own;
  own.playerId = userId_;
  own.matchId = roomId_;
  own.position = {0, 1, 0};
  own.health = 100;
  own.alive = true;
  own.sentAt = UtcNow();
  peer_->Send(Keys::Snapshot, own);

  // The payload travels as JSON text inside a JSON string. dump() throws on invalid UTF-8, so that
  // case inserts its two bytes into the finished text: 0xC3 opens a two-byte sequence, and 0x28
  // cannot continue it.
  const auto envelope = [](std::string_view type, std::string_view payload) {
    return nlohmann::json{{"type", type}, {"payload", payload}}.dump();
  };
  // 5,000 opening and 5,000 closing brackets make a frame of 10,032 bytes with the envelope, still
  // below 12,288, so depth is tested and not size.
  std::string nested;
  for (int i = 0; i < 5000; ++i) nested += '[';
  for (int i = 0; i < 5000; ++i) nested += ']';
  std::string snapshotText = nlohmann::json::parse(Networking::NetworkWireCodec::Encode(own)).dump();
  std::string infinite = snapshotText;
  if (const auto at = infinite.find("\"position\":{\"x\":"); at != std::string::npos) {
    const auto end = infinite.find_first_of(",}", at + 17);
    infinite.replace(at + 17, end - (at + 17), "1e999");
  }
  enum class Kind { Text, Binary, Flood };
  struct Case {
    const char* name;
    Kind kind;
    std::string bytes;
    std::vector<std::string> answers;  // what the relay may answer
  };
  const std::vector<std::string> dropped = {"dropped"};
  // Cases whose only answer is "dropped" must leave the connection open; the later ones end it
  // with a WebSocket close code. The 12,289 spaces are one byte more than 12 KiB.
  const std::vector<Case> cases = {
      {"text that is not JSON", Kind::Text, "not json at all", dropped},
      {"a JSON array", Kind::Text, "[1,2,3]", dropped},
      {"no type", Kind::Text, R"({"payload":"{}"})", dropped},
      {"an unknown type", Kind::Text, envelope("teleport", "{}"), dropped},
      {"an object as payload", Kind::Text, R"({"type":"snapshot","payload":{"playerId":"x"}})", dropped},
      {"a payload that is not JSON", Kind::Text, envelope("snapshot", "not json"), dropped},
      {"wrong-typed fields", Kind::Text, envelope("snapshot", R"({"playerId":5,"alive":"yes"})"), dropped},
      {"1e999 in a position", Kind::Text, envelope("snapshot", infinite), dropped},
      {"5,000 nested arrays", Kind::Text, envelope("snapshot", nested), dropped},
      {"invalid UTF-8", Kind::Text, envelope("snapshot", "{}").insert(10, "\xC3\x28"), {"closed 1007"}},
      {"a binary frame", Kind::Binary, "\x01\x02\x03", {"closed 1003"}},
      {"a 12,289-byte frame", Kind::Text, std::string(12289, ' '), {"closed 1009"}},
      // The relay closes before reading it; the close frame may be lost to the reset of the unread bytes.
      {"a 1 MiB frame", Kind::Text, std::string(1 << 20, ' '), {"closed 1009", "closed without a code"}},
      {"10,000 snapshots a second", Kind::Flood, {}, {"closed 1008"}},
  };
  for (const Case& c : cases) {
    // A case that closed the connection leaves the next one to rejoin. If that fails, the case is
    // recorded as not expected and the loop goes on.
    if (!peer_->open() && !Connect(relayPort, caFile)) {
      results.push_back({c.name, "could not rejoin", false});
      continue;
    }
    if (c.kind == Kind::Binary) {
      peer_->SendBinary(c.bytes);
    } else if (c.kind == Kind::Text) {
      peer_->SendText(c.bytes);
    } else {
      // 10,000 a second, in bursts of 100 every 10 ms, until the relay closes (bounded at 15 s).
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
      while (peer_->open() && std::chrono::steady_clock::now() < until) {
        // Tests the connection before each send too, so a burst ends as soon as the relay has
        // closed.
        for (int i = 0; i < 100 && peer_->open(); ++i) {
          own.sentAt = UtcNow();
          peer_->Send(Keys::Snapshot, own);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    // A drop shows only as silence, so each case has to be given time: 700 ms, or 3 s for the
    // flood and for frames above 12,288 bytes.
    const bool large = c.kind == Kind::Flood || c.bytes.size() > 12288;
    const std::optional<int> code = peer_->WaitClosed(std::chrono::milliseconds(large ? 3000 : 700));
    CaseResult r{c.name, code ? "closed " + std::to_string(*code) : std::string("dropped"), false};
    // No code can mean two things: still open is a drop, no longer open is a close whose code did
    // not arrive.
    if (!code && !peer_->open()) r.outcome = "closed without a code";
    r.expected = std::find(c.answers.begin(), c.answers.end(), r.outcome) != c.answers.end();
    results.push_back(std::move(r));
  }
  // The relay still serves: a fresh connection is let in.
  if (!peer_->open()) Connect(relayPort, caFile);
  // One entry more than there are cases; the caller takes it off when it reports how many were
  // sent.
  results.push_back({"the relay still serves", peer_->open() ? "open" : "refused", peer_->open()});
  return results;
}

void SpoofPeer::Leave() {
  // 1000 is the normal close code. The object stays, so peer() still gives it after leaving.
  if (peer_) peer_->Close(1000);
}

}  // namespace Zor::Tools
