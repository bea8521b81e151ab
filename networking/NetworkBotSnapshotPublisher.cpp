/*
 * Update drives the work: it binds to a transport while none is held and, once the relay has named
 * this client, refreshes the bot list and sends a cycle whenever one is due. HandleAuthority
 * switches that state on and off. The sorted bot list is the shared key: a bot's place gives its
 * id in snapshots, in the hit subscriptions made during a cycle, and in reverse when HandleDamage
 * turns an id back into a place. Hits travel from a bot component's event through its stored id to
 * SendBotDamage.
 */
#include "networking/NetworkBotSnapshotPublisher.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "backend/MatchRoomState.h"
#include "backend/SupabaseSession.h"
#include "engine/text/Text.h"
#include "networking/CloudflareWebSocketTransport.h"
#include "networking/NetworkActionFlags.h"
#include "networking/NetworkDropState.h"
#include "networking/NetworkPlayerSnapshot.h"
#include "networking/NetworkTime.h"
#include "player/HitscanWeapon.h"
#include "player/PlayerInventory.h"
#include "player/PlayerKnockState.h"
#include "player/PlayerVitals.h"
#include "player/ThirdPersonMotor.h"

namespace Zor::Networking {
namespace {

bool Online() { return Backend::MatchRoomState::HasMatch() && Backend::SupabaseSession::IsSignedIn(); }

// A bot without a motor counts as grounded; a missing inventory, weapon or knock state just leaves
// its flag unset.
int BotFlags(engine::GameObject& bot) {
  NetworkActionFlags flags = NetworkActionFlags::ExtendedState;
  const auto* motor = bot.GetComponent<Player::ThirdPersonMotor>();
  if (!motor || motor->IsGrounded()) flags |= NetworkActionFlags::Grounded;
  if (const auto* inventory = bot.GetComponent<Inventory::PlayerInventory>()) {
    if (inventory->IsHealing()) flags |= NetworkActionFlags::Healing;
    if (const Combat::HitscanWeapon* weapon = inventory->ActiveWeapon(); weapon && weapon->IsReloading())
      flags |= NetworkActionFlags::Reloading;
  }
  if (const auto* knock = bot.GetComponent<Player::PlayerKnockState>(); knock && knock->IsKnocked())
    flags |= NetworkActionFlags::Knocked;
  return static_cast<int>(flags);
}

}  // namespace

std::string NetworkBotSnapshotPublisher::BotId(int number) {
  char buffer[32];
  // 7 gives "bot:007" and 1000 gives "bot:1000"; the buffer has room for any int.
  std::snprintf(buffer, sizeof buffer, "bot:%03d", number);
  return buffer;
}

void NetworkBotSnapshotPublisher::Update() {
  if (!transport) TryBind();
  INetworkTransport* relay = transport.get();
  if (!isAuthority || !relay || !relay->IsConnected()) return;
  const float now = engine::Time::unscaledTime();
  if (now < nextSend) return;
  // The floor of 2 also prevents a division by zero: a rate of 10 gives 0.1 s, 0 gives 0.5 s.
  // Counting from now means a long frame is followed by one cycle, not a burst.
  nextSend = now + 1.0f / std::max(sendRate, 2.0f);
  RefreshBots(false);
  SendCycle(now);
}

void NetworkBotSnapshotPublisher::TryBind() {
  if (!Online()) return;
  INetworkTransport* found = engine::FindObjectOfType<INetworkTransport>();
  if (!found) return;
  UnbindTransport();
  transport = found;
  authorityToken = found->AddBotAuthorityReceived([this](const NetworkBotAuthorityEvent& a) { HandleAuthority(&a); });
  damageToken = found->AddDamageReceived([this](const NetworkDamageEvent& d) { HandleDamage(d); });
  // The authority record may have come before this subscription. The stored copy is read through
  // the concrete transport type, hence the cast; other transports have to wait for the next
  // record.
  if (const auto* relay = dynamic_cast<const CloudflareWebSocketTransport*>(found); relay && relay->LastBotAuthority())
    HandleAuthority(&*relay->LastBotAuthority());
}

void NetworkBotSnapshotPublisher::UnbindTransport() {
  // The tokens belong to the held transport, so both are removed before the reference is cleared.
  if (INetworkTransport* relay = transport.get()) {
    relay->RemoveBotAuthorityReceived(authorityToken);
    relay->RemoveDamageReceived(damageToken);
  }
  transport = nullptr;
}

void NetworkBotSnapshotPublisher::HandleAuthority(const NetworkBotAuthorityEvent* authority) {
  // A null record or another user's id ends the authority, and the code below then drops all bot
  // state.
  isAuthority = authority && authority->playerId == Backend::SupabaseSession::UserId();
  if (isAuthority) {
    RefreshBots(true);
    return;
  }
  DetachBots();
  bots.clear();
  // Without this, authority regained later would compute a first velocity from an old position.
  botMotion.clear();
  nextBotRegistryRefresh = 0.0f;
}

void NetworkBotSnapshotPublisher::RefreshBots(bool force) {
  const float now = engine::Time::unscaledTime();
  if (!force && now < nextBotRegistryRefresh) return;
  nextBotRegistryRefresh = now + std::max(botRegistryRefreshSeconds, 0.1f);
  std::vector<BattleRoyale::MatchParticipant*> found;
  for (BattleRoyale::MatchParticipant* participant : engine::FindObjectsOfType<BattleRoyale::MatchParticipant>(true))
    if (participant->isBot) found.push_back(participant);
  // Sorting makes the numbers independent of the search order: instance ids 40, 12 and 31 become
  // bots 3, 1 and 2.
  std::sort(found.begin(), found.end(),
            [](const auto* a, const auto* b) { return a->GetInstanceID() < b->GetInstanceID(); });
  bots.assign(found.begin(), found.end());
}

void NetworkBotSnapshotPublisher::DetachBots() {
  // The raw key may outlive its component, so only the Ref in the entry is asked whether there is
  // still something to detach from.
  for (auto& [raw, entry] : botCombatIds)
    if (Bots::BotCombat* combat = entry.first.get()) combat->NetworkPlayerHit.Remove(this, &NetworkBotSnapshotPublisher::OnCombatHit);
  for (auto& [raw, entry] : productionAgentIds)
    if (auto* agent = entry.first.get()) agent->NetworkPlayerHit.Remove(this, &NetworkBotSnapshotPublisher::OnAgentHit);
  botCombatIds.clear();
  productionAgentIds.clear();
}

void NetworkBotSnapshotPublisher::SubscribeHits(BattleRoyale::MatchParticipant& bot, const std::string& id) {
  if (auto* combat = bot.GetComponent<Bots::BotCombat>()) {
    // Runs every cycle, but try_emplace adds the handler only the first time a component is seen.
    // The id is rewritten each time because a refresh can shift the numbers: if the first bot
    // leaves the list, the second becomes "bot:001".
    auto [entry, added] = botCombatIds.try_emplace(combat, engine::Ref<Bots::BotCombat>(combat), id);
    if (added) combat->NetworkPlayerHit.Add(this, &NetworkBotSnapshotPublisher::OnCombatHit);
    entry->second.second = id;
  }
  if (auto* agent = bot.GetComponent<Bots::ProductionBotAgent>()) {
    auto [entry, added] =
        productionAgentIds.try_emplace(agent, engine::Ref<Bots::ProductionBotAgent>(agent), id);
    if (added) agent->NetworkPlayerHit.Add(this, &NetworkBotSnapshotPublisher::OnAgentHit);
    entry->second.second = id;
  }
}

void NetworkBotSnapshotPublisher::SendCycle(float now) {
  const std::string& matchId = Backend::MatchRoomState::MatchId();
  const double sentAt = NetworkTime::UtcNow();
  for (std::size_t i = 0; i < bots.size(); ++i) {
    BattleRoyale::MatchParticipant* bot = bots[i].get();
    // An empty place is skipped, not closed up, so the bots after it keep their numbers until the
    // next refresh.
    if (!bot) continue;
    const std::string id = BotId(static_cast<int>(i) + 1);
    // The only place where hits are subscribed, so a bot's hits are reported from its first cycle
    // on.
    SubscribeHits(*bot, id);
    engine::GameObject& object = *bot->gameObject();
    const engine::Vector3 position = object.transform()->position();

    engine::Vector3 velocity = engine::Vector3::zero();
    auto sample = botMotion.find(bot);
    // The first sample has nothing to compare with and gives zero, as does a gap of 5 ms or less,
    // where the division would magnify small steps. 0.6 m in 0.1 s gives 6 m/s.
    if (sample != botMotion.end() && now - sample->second.Time > 0.005f)
      velocity = (position - sample->second.Position) / (now - sample->second.Time);
    // Shortens the vector but keeps its direction: a jump of 9 m in 0.1 s is 90 m/s and is scaled
    // by 0.5.
    if (const float speed = velocity.magnitude(); speed > kMaxBotSpeed) velocity = velocity * (kMaxBotSpeed / speed);
    // Stored only after the velocity is computed, since it replaces the sample that computation
    // reads.
    botMotion[bot] = MotionSample{position, now};

    const auto* vitals = object.GetComponent<Player::PlayerVitals>();
    const auto* motor = object.GetComponent<Player::ThirdPersonMotor>();
    const auto* inventory = object.GetComponent<Inventory::PlayerInventory>();
    const Combat::HitscanWeapon* weapon = inventory ? inventory->ActiveWeapon() : nullptr;
    NetworkPlayerSnapshot snapshot;
    snapshot.playerId = id;
    snapshot.matchId = matchId;
    snapshot.position = position;
    snapshot.rotation = object.transform()->rotation();
    snapshot.velocity = velocity;
    snapshot.stance = motor ? static_cast<int>(motor->Stance()) : 0;
    snapshot.aiming = weapon && weapon->IsAiming();
    snapshot.actionFlags = BotFlags(object);
    // A bot without vitals is reported as alive, with full health of 100 and no armor.
    snapshot.health = vitals ? vitals->Health() : 100.0f;
    snapshot.armor = vitals ? vitals->Armor() : 0.0f;
    snapshot.alive = vitals ? vitals->IsAlive() : true;
    snapshot.dropState = static_cast<int>(NetworkDropState::Grounded);
    snapshot.sentAt = sentAt;
    transport->SendBotSnapshot(snapshot);
  }
}

void NetworkBotSnapshotPublisher::OnCombatHit(Bots::BotCombat* combat, std::string victim, float damage,
                                              engine::Vector3 point) {
  // The event carries only the component, so the map supplies the bot's id; a component no longer
  // in it is ignored.
  auto found = botCombatIds.find(combat);
  if (found != botCombatIds.end()) SendBotDamage(found->second.second, victim, damage, point);
}

void NetworkBotSnapshotPublisher::OnAgentHit(Bots::ProductionBotAgent* agent, std::string victim, float damage,
                                             engine::Vector3 point) {
  auto found = productionAgentIds.find(agent);
  if (found != productionAgentIds.end()) SendBotDamage(found->second.second, victim, damage, point);
}

void NetworkBotSnapshotPublisher::SendBotDamage(const std::string& botId, const std::string& victimId, float damage,
                                                const engine::Vector3& point) {
  INetworkTransport* relay = transport.get();
  if (!isAuthority || !relay || !relay->IsConnected()) return;
  if (engine::IsBlank(botId) || engine::IsBlank(victimId)) return;
  // 50 becomes 35 and -5 becomes 0, so a hit cannot heal. The local player and the relay get the
  // same figure.
  const float clamped = std::clamp(damage, 0.0f, kMaxBotDamage);
  if (victimId == Backend::SupabaseSession::UserId()) {
    // The relay does not route a bot hit back to the client it came from: the authority's own player takes it here.
    for (BattleRoyale::MatchParticipant* participant : engine::FindObjectsOfType<BattleRoyale::MatchParticipant>()) {
      if (!participant->IsLocalPlayer()) continue;
      if (auto* vitals = participant->GetComponent<Player::PlayerVitals>(); vitals && vitals->IsAlive()) {
        vitals->ApplyDamage(clamped);
        // Counts the clamped damage handed to the vitals, which need not equal the health lost.
        OwnPlayerHits& hits = ownPlayerHits[botId];
        ++hits.count;
        hits.damage += clamped;
      }
      // Stops at the first local participant, alive or not; the record below is still sent to the
      // relay.
      break;
    }
  }
  NetworkDamageEvent record;
  record.attackerId = botId;
  record.targetId = victimId;
  record.hitPoint = point;
  record.damage = clamped;
  record.timestamp = stamps.Next(botId, victimId, NetworkTime::UtcNow());
  relay->SendBotDamage(record);
}

void NetworkBotSnapshotPublisher::HandleDamage(const NetworkDamageEvent& damage) {
  if (!isAuthority || engine::IsBlank(damage.targetId) || !damage.targetId.starts_with("bot:")) return;
  if (damage.targetId.size() <= 4) return;
  // "bot:007" leaves "007", which parses to 7 and so means place 6 in the list.
  const std::string_view digits = std::string_view(damage.targetId).substr(4);
  int number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // Requires the whole rest to be a number: "7x" stops early, and a value too large for int sets
  // the error.
  if (error != std::errc() || end != digits.data() + digits.size()) return;
  RefreshBots(false);
  const long index = static_cast<long>(number) - 1;
  if (index < 0) {
    RefreshBots(true);
    return;
  }
  // The bot may have appeared since the last timed refresh, so the list is rebuilt at once and the
  // place checked again before the record is dropped.
  if (index >= static_cast<long>(bots.size())) {
    RefreshBots(true);
    if (index >= static_cast<long>(bots.size())) return;
  }
  BattleRoyale::MatchParticipant* bot = bots[static_cast<std::size_t>(index)].get();
  if (!bot) return;
  auto* vitals = bot->GetComponent<Player::PlayerVitals>();
  // The finite test has to precede the clamp, which would let NaN through to the bot's health.
  if (!vitals || !vitals->IsAlive() || !std::isfinite(damage.damage)) return;
  vitals->ApplyDamage(std::clamp(damage.damage, 0.0f, kMaxBotDamage));
}

void NetworkBotSnapshotPublisher::OnDestroy() {
  // Both steps remove handlers that point to this object, so none can be called after it is gone.
  DetachBots();
  UnbindTransport();
}

}  // namespace Zor::Networking
