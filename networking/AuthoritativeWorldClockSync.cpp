/*
 * Pairs the relay's elapsed time with the local realtime at which a state is applied, and
 * extrapolates from that anchor every frame. States come from the cache in Start and from the
 * transport's event, and both paths go through HandleWorldState, the only writer of the anchor.
 * Update derives world time and match time from it and passes them to the controllers that Start
 * found.
 */
#include "networking/AuthoritativeWorldClockSync.h"

#include <algorithm>
#include <cmath>

#include "backend/MatchRoomState.h"
#include "backend/SupabaseSession.h"
#include "match/AirdropController.h"
#include "match/DropPlaneController.h"
#include "match/MatchManager.h"
#include "match/SafeZoneController.h"
#include "networking/NetworkWorldStateCache.h"

namespace Zor::Networking {

namespace {
bool MatchIsOnline() { return Backend::SupabaseSession::IsSignedIn() && Backend::MatchRoomState::HasMatch(); }
}  // namespace

void AuthoritativeWorldClockSync::Start() {
  safeZone = engine::FindObjectOfType<BattleRoyale::SafeZoneController>();
  dropPlane = engine::FindObjectOfType<BattleRoyale::DropPlaneController>();
  airdrops = engine::FindObjectOfType<BattleRoyale::AirdropController>();
  matchManager = engine::FindObjectOfType<BattleRoyale::MatchManager>();
  TryBind();
  NetworkWorldState cached;
  if (MatchIsOnline() && NetworkWorldStateCache::TryGet(cached)) HandleWorldState(cached);
}

void AuthoritativeWorldClockSync::TryBind() {
  // While a transport is held there is no new search, so the handler is not registered twice.
  if (transport) return;
  INetworkTransport* found = engine::FindObjectOfType<INetworkTransport>();
  if (!found) return;
  worldStateToken = found->AddWorldStateReceived([this](const NetworkWorldState& s) { HandleWorldState(s); });
  transport = found;
}

void AuthoritativeWorldClockSync::HandleWorldState(const NetworkWorldState& state) {
  if (!MatchIsOnline()) return;
  // Must precede the comparisons below: NaN compares false with everything and would pass them.
  if (!std::isfinite(state.startedAt) || !std::isfinite(state.serverNow) || !std::isfinite(state.countdownSeconds))
    return;
  if (state.startedAt <= 0.0 || state.serverNow < state.startedAt) return;
  // Both times are the relay's, so its clock need not agree with the local one: 1005 - 1000 gives
  // 5 s.
  elapsedAtSync = state.serverNow - state.startedAt;
  localRealtimeAtSync = engine::Time::realtimeSinceStartup();
  countdownSeconds = std::max(state.countdownSeconds, 0.0f);
  hasClock = true;
}

float AuthoritativeWorldClockSync::WorldElapsed() const {
  if (!hasClock) return 0.0f;
  const double elapsed = elapsedAtSync + (engine::Time::realtimeSinceStartup() - localRealtimeAtSync);
  return std::max(static_cast<float>(elapsed), 0.0f);
}

void AuthoritativeWorldClockSync::Update() {
  TryBind();
  if (!hasClock) return;
  const float world = WorldElapsed();
  // Stays 0 during the countdown: with a countdown of 8, world 5 gives 0 and world 15 gives 7.
  const float match = std::max(world - countdownSeconds, 0.0f);
  // The manager follows the relay only while the match is online; after an offline fallback it runs its own rules.
  if (BattleRoyale::MatchManager* manager = matchManager.get(); manager && MatchIsOnline())
    manager->ApplyAuthoritativeClock(world, countdownSeconds);
  if (BattleRoyale::SafeZoneController* zone = safeZone.get()) zone->ApplyAuthoritativeElapsed(match);
  if (BattleRoyale::DropPlaneController* plane = dropPlane.get()) plane->ApplyAuthoritativeElapsed(match);
  if (BattleRoyale::AirdropController* drops = airdrops.get()) drops->ApplyAuthoritativeElapsed(match);
}

void AuthoritativeWorldClockSync::OnDestroy() {
  // The handler captures this object, so it must be removed before the object goes.
  if (INetworkTransport* relay = transport.get()) relay->RemoveWorldStateReceived(worldStateToken);
}

}  // namespace Zor::Networking
