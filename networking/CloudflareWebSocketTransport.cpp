#include "networking/CloudflareWebSocketTransport.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

#include "backend/SupabaseSession.h"
#include "engine/net/Uri.h"
#include "engine/net/WebSocketClient.h"
#include "engine/os/Environment.h"
#include "engine/text/Text.h"
#include "networking/NetworkMessageKeys.h"
#include "networking/NetworkWorldClockCache.h"
#include "networking/wire/NetworkWireCodec.h"

namespace Zor::Networking {

using Keys = NetworkMessageKeys;
using Codec = NetworkWireCodec;

/// What the worker thread touches: the queue of main-thread actions, the largest message size, the receive counter
/// of local test mode and the generation of the current connection (0: none).
struct CloudflareWebSocketTransport::Shared {
  using Action = std::function<void(CloudflareWebSocketTransport&)>;

  void Post(Action action) {
    std::lock_guard lock(mutex);
    actions.push_back(std::move(action));
  }
  bool TryTake(Action& action) {
    std::lock_guard lock(mutex);
    if (actions.empty()) return false;
    action = std::move(actions.front());
    actions.pop_front();
    return true;
  }
  void RecordMessageSize(int bytes) {
    int seen = largestReceivedMessageBytes.load();
    while (bytes > seen && !largestReceivedMessageBytes.compare_exchange_weak(seen, bytes)) {
    }
  }

  std::mutex mutex;
  std::deque<Action> actions;
  std::atomic<int> largestReceivedMessageBytes{0};
  std::atomic<int> stage5ReceiveCount{0};
  std::atomic<std::uint64_t> currentGeneration{0};
};

/// One connection: its socket, the source that cancels everything of it, and its generation.
struct CloudflareWebSocketTransport::Connection {
  std::uint64_t generation = 0;
  std::string url;
  engine::CancellationTokenSource lifetime;
  std::unique_ptr<engine::WebSocketClient> socket;
};

namespace {

using Transport = CloudflareWebSocketTransport;

/// Queues a log line for the main thread.
void PostLog(Transport::Shared& shared, engine::LogType type, std::string line) {
  shared.Post([type, line = std::move(line)](Transport&) { engine::Log::Write(type, line); });
}

}  // namespace

void CloudflareWebSocketTransport::ReceiveNext(const std::shared_ptr<Shared>& shared,
                                               const std::weak_ptr<Connection>& weak, std::uint64_t generation) {
  auto connection = weak.lock();
  if (!connection) return;
  connection->socket->ReceiveAsync(
      Transport::kMaxReceiveBytes,
      [shared, weak, generation](std::optional<engine::WebSocketMessage> message, std::optional<std::string> error) {
        auto connection = weak.lock();
        const bool cancelled = !connection || connection->lifetime.IsCancellationRequested();
        if (message && message->type == engine::WebSocketMessageType::Text) {
          shared->RecordMessageSize(static_cast<int>(message->data.size()));
          if (Transport::IsStage5LocalTest()) {
            const int count = ++shared->stage5ReceiveCount;
            if (count <= 5 || count % 50 == 0)
              PostLog(*shared, engine::LogType::Log,
                      "QAM_STAGE5_RECEIVE_LOOP count=" + std::to_string(count) +
                          " bytes=" + std::to_string(message->data.size()) + " messageType=Text");
          }
          shared->Post([generation, text = std::move(message->data)](Transport& transport) {
            transport.DispatchFrom(generation, text);
          });
          if (!cancelled && shared->currentGeneration.load() == generation &&
              connection->socket->state() == engine::WebSocketState::Open) {
            ReceiveNext(shared, weak, generation);
            return;
          }
        } else if (message && (message->type == engine::WebSocketMessageType::Binary ||
                               message->type == engine::WebSocketMessageType::TooLarge)) {
          PostLog(*shared, engine::LogType::Warning, "Match relay receive stopped: Invalid relay frame size or type");
        } else if (error && !cancelled) {
          PostLog(*shared, engine::LogType::Warning, "Match relay receive stopped: " + *error);
        }
        shared->Post([generation](Transport& transport) { transport.DisconnectFrom(generation); });
      });
}

CloudflareWebSocketTransport::CloudflareWebSocketTransport() : shared_(std::make_shared<Shared>()) {}

CloudflareWebSocketTransport::~CloudflareWebSocketTransport() = default;

bool CloudflareWebSocketTransport::IsStage5LocalTest() {
  // Asked for every message and snapshot: the answer is kept (generation + 1, shifted, with the answer in the lowest
  // bit) until the environment's overrides change.
  static std::atomic<std::uint64_t> cached{0};
  const std::uint64_t generation = engine::Environment::Generation() + 1;
  const std::uint64_t known = cached.load(std::memory_order_relaxed);
  if (known >> 1 == generation) return (known & 1) != 0;
  const auto value = engine::Environment::Get(kLocalTestVariable);
  const bool on = value && *value == "1";
  cached.store(generation << 1 | (on ? 1 : 0), std::memory_order_relaxed);
  return on;
}

bool CloudflareWebSocketTransport::ConfigureRelayBaseUrl(std::string_view value) {
  std::string url = engine::Trim(value);
  if (engine::StartsWithIgnoreCase(url, "https://"))
    url = "wss://" + url.substr(8);
  else if (engine::StartsWithIgnoreCase(url, "http://"))
    url = "ws://" + url.substr(7);
  if (!engine::EndsWithIgnoreCase(url, "/ws")) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    url += "/ws";
  }
  if (engine::StartsWithIgnoreCase(url, "wss://") ||
      (IsStage5LocalTest() && engine::StartsWithIgnoreCase(url, "ws://"))) {
    relayBaseUrl_ = std::move(url);
    return IsConfigured();
  }
  engine::Log::Error("ZOR Network: match relay URL must use secure wss://.", this);
  return false;
}

bool CloudflareWebSocketTransport::IsConfigured() const {
  if (engine::IsBlank(relayBaseUrl_)) return false;
  return engine::StartsWithIgnoreCase(relayBaseUrl_, "wss://") ||
         (IsStage5LocalTest() && engine::StartsWithIgnoreCase(relayBaseUrl_, "ws://"));
}

std::string CloudflareWebSocketTransport::ConnectionUrl(std::string_view matchId) const {
  std::string url = relayBaseUrl_;
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url + "?matchId=" + engine::Uri::EscapeDataString(matchId) + "&snapshotBatch=1&combatAuthority=1";
}

int CloudflareWebSocketTransport::LargestReceivedMessageBytes() const {
  return shared_->largestReceivedMessageBytes.load();
}

bool CloudflareWebSocketTransport::IsConnected() const {
  return connection_ && connection_->socket->state() == engine::WebSocketState::Open;
}

void CloudflareWebSocketTransport::ClearConnectionCaches() {
  lastBotAuthority_.reset();
  lastCombatState_.reset();
  authoritativeCombatEnabled_ = false;
  NetworkWorldClockCache::Clear();
  shared_->largestReceivedMessageBytes.store(0);
  snapshotBatchReceiveCount_ = 0;
}

void CloudflareWebSocketTransport::Connect(std::string_view matchId, std::string_view /*playerId*/) {
  Disconnect();
  ClearConnectionCaches();
  if (!IsConfigured()) {
    engine::Log::Warning("CloudflareWebSocketTransport: relay URL is not configured yet; waiting for runtime config.",
                         this);
    return;
  }
  if (engine::IsBlank(matchId) || !Backend::SupabaseSession::IsSignedIn()) return;

  auto connection = std::make_shared<Connection>();
  connection->generation = nextGeneration_++;
  connection->socket = std::make_unique<engine::WebSocketClient>();
  if (!IsStage5LocalTest())
    connection->socket->SetRequestHeader("Authorization", "Bearer " + Backend::SupabaseSession::AccessToken());
  connection->url = ConnectionUrl(matchId);
  connection_ = connection;
  shared_->currentGeneration.store(connection->generation);

  engine::Log::Info("ZOR Network: connecting relay url=" + connection->url, this);
  const std::uint64_t generation = connection->generation;
  connection->socket->ConnectAsync(
      connection->url, connection->lifetime.Token(),
      [shared = shared_, generation, url = connection->url](std::optional<std::string> error) {
        if (!error) {
          shared->Post([generation, url](Transport& transport) { transport.ConnectedFrom(generation, url); });
          return;
        }
        shared->Post([generation, url, detail = *error](Transport& transport) {
          engine::Log::Error("Match relay connection failed url=" + url + " type=" + std::string(kFailureTypeName) +
                                 " detail=" + detail,
                             &transport);
          transport.DisconnectFrom(generation);
        });
      });
}

void CloudflareWebSocketTransport::ConnectedFrom(std::uint64_t generation, const std::string& url) {
  if (!connection_ || connection_->generation != generation) return;
  engine::Log::Info("ZOR Network: relay websocket handshake succeeded url=" + url, this);
  ReceiveNext(shared_, connection_, generation);
}

void CloudflareWebSocketTransport::DispatchFrom(std::uint64_t generation, const std::string& text) {
  if (connection_ && connection_->generation == generation) Dispatch(text);
}

void CloudflareWebSocketTransport::DisconnectFrom(std::uint64_t generation) {
  if (connection_ && connection_->generation == generation) Disconnect();
}

void CloudflareWebSocketTransport::Disconnect() {
  std::shared_ptr<Connection> closing = std::move(connection_);
  connection_.reset();
  shared_->currentGeneration.store(0);
  lastBotAuthority_.reset();
  lastCombatState_.reset();
  authoritativeCombatEnabled_ = false;
  if (!closing) return;
  closing->lifetime.Cancel();
  if (closing->socket->state() == engine::WebSocketState::Open) {
    // The close handshake is bounded by the client's close time-out; its result is ignored. The callback keeps the
    // connection until the handshake has ended, then lets it go.
    engine::WebSocketClient* socket = closing->socket.get();
    socket->CloseAsync(1000, "leave", [closing](std::optional<std::string>) {});
  }
}

void CloudflareWebSocketTransport::Send(std::string_view type, std::string payload) {
  if (!IsConnected()) return;
  std::string text = Codec::EncodeEnvelope(type, payload);
  if (text.size() > kMaxSendBytes) return;
  connection_->socket->SendTextAsync(std::move(text), [shared = shared_](std::optional<std::string> error) {
    if (error) PostLog(*shared, engine::LogType::Warning, "Match relay send failed: " + *error);
  });
}

void CloudflareWebSocketTransport::Update() {
  Shared::Action action;
  while (shared_->TryTake(action)) action(*this);
}

void CloudflareWebSocketTransport::OnDestroy() { Disconnect(); }

namespace {

/// Parses the payload and raises the event, only when someone listens.
template <class Record>
void RaiseIfHeard(engine::Event<const Record&>& event, std::string_view payload) {
  if (event.empty()) return;
  Record record;
  if (Codec::Decode(payload, record)) event.Raise(record);
}

}  // namespace

void CloudflareWebSocketTransport::Dispatch(std::string_view text) {
  const bool localTest = IsStage5LocalTest();
  Envelope envelope;
  if (!Codec::Decode(text, envelope) || engine::IsBlank(envelope.type)) {
    if (localTest) engine::Log::Error("QAM_STAGE5_DISPATCH_PARSE_FAIL", this);
    return;
  }
  const std::string& type = envelope.type;
  const std::string& payload = envelope.payload;
  if (localTest) {
    const int count = ++stage5DispatchCount_;
    if (count <= 5 || count % 50 == 0)
      engine::Log::Info("QAM_STAGE5_DISPATCH type=" + Codec::EscapeForLog(type) + " count=" + std::to_string(count),
                        this);
  }

  if (type == Keys::Snapshot) {
    NetworkPlayerSnapshot snapshot;
    const bool parsed = Codec::Decode(payload, snapshot);
    if (localTest)
      engine::Log::Info("QAM_STAGE5_DISPATCH_SNAPSHOT player=" +
                            (snapshot.playerId.empty() ? std::string("null") : Codec::EscapeForLog(snapshot.playerId)),
                        this);
    if (parsed) SnapshotReceived.Raise(snapshot);
  } else if (type == Keys::SnapshotBatch) {
    ++snapshotBatchReceiveCount_;
    SnapshotBatch batch;
    if (!Codec::Decode(payload, batch) || !batch.snapshots) return;
    const auto& entries = *batch.snapshots;
    if (entries.empty() || entries.size() > static_cast<std::size_t>(SnapshotBatch::kMaxEntries)) return;
    for (const auto& snapshot : entries) SnapshotReceived.Raise(snapshot);
  } else if (type == Keys::WorldState) {
    NetworkWorldState state;
    if (!Codec::Decode(payload, state)) return;
    NetworkWorldClockCache::Set(state);
    WorldStateReceived.Raise(state);
  } else if (type == Keys::BotAuthority) {
    NetworkBotAuthorityEvent authority;
    if (!Codec::Decode(payload, authority)) return;
    lastBotAuthority_ = authority;
    BotAuthorityReceived.Raise(authority);
  } else if (type == Keys::CombatState) {
    NetworkServerCombatState state;
    if (!Codec::Decode(payload, state)) return;
    lastCombatState_ = state;
    CombatStateReceived.Raise(state);
  } else if (type == Keys::CombatShot) {
    NetworkServerCombatShot shot;
    if (Codec::Decode(payload, shot)) CombatShotReceived.Raise(shot);
  } else if (type == Keys::CombatRules) {
    authoritativeCombatEnabled_ = true;
  } else if (type == Keys::CombatRejected) {
    CombatRejected.Raise(payload);
  } else if (type == Keys::Fire) {
    RaiseIfHeard(FireReceived, payload);
  } else if (type == Keys::Damage) {
    RaiseIfHeard(DamageReceived, payload);
  } else if (type == Keys::Throwable) {
    RaiseIfHeard(ThrowableReceived, payload);
  } else if (type == Keys::ThrowableDetonate) {
    RaiseIfHeard(ThrowableDetonateReceived, payload);
  } else if (type == Keys::Vehicle) {
    RaiseIfHeard(VehicleReceived, payload);
  } else if (type == Keys::Seat) {
    RaiseIfHeard(SeatReceived, payload);
  } else if (type == Keys::LootClaimed) {
    RaiseIfHeard(LootClaimReceived, payload);
  } else if (type == Keys::LootDrop) {
    RaiseIfHeard(LootDropReceived, payload);
  } else if (type == Keys::Appearance) {
    RaiseIfHeard(AppearanceReceived, payload);
  } else if (type == Keys::MatchState) {
    RaiseIfHeard(MatchStateReceived, payload);
  } else if (type == Keys::Elimination) {
    RaiseIfHeard(EliminationReceived, payload);
  }
  // Any other key (the outbound-only ones included) is dropped.
}

// ---- sends ----

void CloudflareWebSocketTransport::SendCombatInput(const NetworkCombatInput& input) {
  Send(Keys::CombatInput, Codec::Encode(input));
}
void CloudflareWebSocketTransport::SendSnapshot(const NetworkPlayerSnapshot& snapshot) {
  Send(Keys::Snapshot, Codec::Encode(snapshot));
}
void CloudflareWebSocketTransport::SendBotSnapshot(const NetworkPlayerSnapshot& snapshot) {
  Send(Keys::BotSnapshot, Codec::Encode(snapshot));
}
void CloudflareWebSocketTransport::SendFire(const NetworkFireEvent& fire) { Send(Keys::Fire, Codec::Encode(fire)); }
void CloudflareWebSocketTransport::SendDamage(const NetworkDamageEvent& damage) {
  Send(Keys::Damage, Codec::Encode(damage));
}
void CloudflareWebSocketTransport::SendThrowable(const NetworkThrowableEvent& throwable) {
  Send(Keys::Throwable, Codec::Encode(throwable));
}
void CloudflareWebSocketTransport::SendThrowableDetonate(const NetworkThrowableDetonateEvent& detonate) {
  Send(Keys::ThrowableDetonate, Codec::Encode(detonate));
}
void CloudflareWebSocketTransport::SendBotDamage(const NetworkDamageEvent& damage) {
  Send(Keys::BotDamage, Codec::Encode(damage));
}
void CloudflareWebSocketTransport::SendZoneProbe(const NetworkZoneProbe& probe) {
  Send(Keys::ZoneProbe, Codec::Encode(probe));
}
void CloudflareWebSocketTransport::SendVehicle(const NetworkVehicleSnapshot& vehicle) {
  Send(Keys::Vehicle, Codec::Encode(vehicle));
}
void CloudflareWebSocketTransport::SendSeat(const NetworkSeatEvent& seat) { Send(Keys::Seat, Codec::Encode(seat)); }
void CloudflareWebSocketTransport::SendLootClaim(const NetworkLootClaimEvent& claim) {
  Send(Keys::LootClaim, Codec::Encode(claim));
}
void CloudflareWebSocketTransport::SendLootDrop(const NetworkLootDropEvent& drop) {
  Send(Keys::LootDrop, Codec::Encode(drop));
}
void CloudflareWebSocketTransport::SendAppearance(const NetworkAppearanceEvent& appearance) {
  Send(Keys::Appearance, Codec::Encode(appearance));
}


}  // namespace Zor::Networking
