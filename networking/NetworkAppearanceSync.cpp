/*
 * Moves appearances both ways between the transport and the scene. `Awake` resolves the transport,
 * `OnEnable` subscribes to it, and received events only land in `pending_`, from where `Update`
 * applies them once a proxy can take them. `Update` also starts the single coroutine that loads
 * and sends the local loadout.
 */
#include "networking/NetworkAppearanceSync.h"

#include <cmath>
#include <exception>
#include <vector>

#include "backend/LobbyState.h"
#include "backend/SupabaseSession.h"
#include "engine/text/Text.h"
#include "networking/RemotePlayerProxy.h"
#include "presentation/environment/StarterProceduralCharacterVisual.h"

namespace Zor::Networking {

// The cast result is a raw pointer that cannot tell whether its component still exists, so the
// owning reference is kept beside it and `Transport` tests that first.
void NetworkAppearanceSync::Awake() {
  transportOwner_ = transportBehaviour;
  transport_ = dynamic_cast<INetworkTransport*>(transportBehaviour.get());
  if (!transport_) transportOwner_.reset();
}

INetworkTransport* NetworkAppearanceSync::Transport() const { return transportOwner_ ? transport_ : nullptr; }

void NetworkAppearanceSync::OnEnable() {
  if (INetworkTransport* transport = Transport()) {
    appearanceToken_ =
        transport->AddAppearanceReceived([this](const NetworkAppearanceEvent& evt) { HandleAppearance(evt); });
  }
}

void NetworkAppearanceSync::OnDisable() {
  if (INetworkTransport* transport = Transport(); transport && appearanceToken_) {
    transport->RemoveAppearanceReceived(appearanceToken_);
  }
  appearanceToken_ = 0;
}

void NetworkAppearanceSync::HandleAppearance(const NetworkAppearanceEvent& evt) {
  if (engine::IsBlank(evt.playerId) || evt.playerId == Backend::SupabaseSession::UserId() || !evt.loadout) return;
  pending_[evt.playerId] = evt;
}

void NetworkAppearanceSync::Update() {
  INetworkTransport* transport = Transport();
  if (!localSent_ && transport && transport->IsConnected() && cosmeticsBackend &&
      Backend::SupabaseSession::IsSignedIn()) {
    // Set before the load starts, so the frames that pass while it is awaited do not start a
    // second one. A failed load leaves it set.
    localSent_ = true;
    sending_ = SendLocalAppearance();
    sending_.Start(this);
  }
  if (!pending_.empty()) ApplyPending();
}

engine::Task<void> NetworkAppearanceSync::SendLocalAppearance() {
  Presentation::CosmeticLoadout loadout;
  try {
    loadout = co_await cosmeticsBackend->LoadEquippedAsync();
  } catch (const std::exception& e) {
    // Not tried again: the appearance is sent at most once per match.
    engine::Log::Error(std::string("ZOR Network: the local appearance could not be loaded: ") + e.what(), this);
    co_return;
  }
  // Looked up again because the transport may have been destroyed while the load was awaited.
  INetworkTransport* transport = Transport();
  if (!transport) co_return;
  NetworkAppearanceEvent evt;
  evt.playerId = Backend::SupabaseSession::UserId();
  const auto lobby = Lobby::LobbyState::Instance();
  evt.characterId = lobby ? lobby->SelectedCharacterId() : std::string(Lobby::LobbyState::DefaultCharacterId);
  evt.loadout = std::move(loadout);
  // Rounds down: 12.3456 becomes 12345.6, then 12345, then 12.345.
  evt.timestamp = std::floor(engine::Time::utcNow() * 1000.0) / 1000.0;  // whole milliseconds
  transport->SendAppearance(evt);
}

void NetworkAppearanceSync::ApplyPending() {
  // Ids are collected first because erasing inside the loop would invalidate its iterator.
  std::vector<std::string> applied;
  for (const auto& [playerId, evt] : pending_) {
    RemotePlayerProxy* proxy = nullptr;
    if (!RemotePlayerProxy::TryFind(playerId, proxy)) continue;
    // The modular body is preferred; the procedural visual is used only when the proxy has none.
    if (auto* cosmetics = proxy->GetComponentInChildren<Presentation::ModularCharacterCosmetics>(true)) {
      Apply(cosmetics, evt.loadout);
    } else if (auto* visual = proxy->GetComponentInChildren<Presentation::StarterProceduralCharacterVisual>(true)) {
      visual->ApplyCharacterIdentity(evt.characterId);
      if (evt.loadout) visual->ApplyCosmeticLoadout(*evt.loadout);
    } else {
      continue;  // nothing to dress yet
    }
    // Counts as applied even if `Apply` did nothing for want of a catalog, so the event is not
    // tried again.
    applied.push_back(playerId);
  }
  for (const std::string& id : applied) pending_.erase(id);
}

void NetworkAppearanceSync::Apply(Presentation::ModularCharacterCosmetics* target,
                                  const std::optional<Presentation::CosmeticLoadout>& loadout) {
  if (!target || !loadout || !catalog) return;
  for (Presentation::CosmeticSlot slot : Presentation::kCosmeticSlots) Equip(target, loadout->Get(slot));
}

void NetworkAppearanceSync::Equip(Presentation::ModularCharacterCosmetics* target,
                                  const std::optional<std::string>& itemId) {
  if (!target || !catalog) return;
  // An absent or unknown item skips only its own slot; what is worn there stays.
  if (auto definition = catalog->Find(itemId)) target->Equip(definition);
}

}  // namespace Zor::Networking
