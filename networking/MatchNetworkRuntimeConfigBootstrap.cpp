/*
 * Turns the stored relay address into one of two session outcomes: an online start or offline
 * play. Configure keeps the two targets and starts the coroutine. LoadRelay looks at those targets
 * only after its read has finished, so a Configure call made during a read changes which objects
 * receive that read's result.
 */
#include "networking/MatchNetworkRuntimeConfigBootstrap.h"

#include <memory>
#include <string>

#include "engine/text/Text.h"
#include "networking/CloudflareWebSocketTransport.h"
#include "networking/NetworkSessionManager.h"

namespace Zor::Networking {

void MatchNetworkRuntimeConfigBootstrap::Configure(CloudflareWebSocketTransport* targetTransport,
                                                   NetworkSessionManager* targetSession) {
  transport = targetTransport;
  session = targetSession;
  if (!settings) settings = GetComponent<Backend::QamRuntimeSettingsClient>();
  if (!settings) settings = gameObject()->AddComponent<Backend::QamRuntimeSettingsClient>();
  if (!loading) StartCoroutine(LoadRelay());
}

engine::Routine MatchNetworkRuntimeConfigBootstrap::LoadRelay() {
  loading = true;
  struct Outcome {
    bool ok = false;
    std::string text;
  };
  // Shared with the callback, so the result storage lives as long as either the callback or this
  // routine still holds it.
  auto outcome = std::make_shared<Outcome>();
  if (auto* client = settings.get()) {
    engine::Routine read = client->GetValue(std::string(kRelaySettingKey), [outcome](bool ok, const std::string& text) {
      outcome->ok = ok;
      outcome->text = text;
    });
    co_await read;
  } else {
    outcome->text = "no runtime settings client";
  }
  // Cleared before the result is handled, so every exit below leaves the flag down and a later
  // Configure can read again.
  loading = false;

  NetworkSessionManager* target = session.get();
  if (!outcome->ok) {
    engine::Log::Warning("ZOR Network: failed to load match_relay_ws_url runtime setting: " + outcome->text, this);
    if (target) target->FallbackOffline("relay runtime configuration unavailable");
    co_return;
  }
  if (engine::IsBlank(outcome->text)) {
    engine::Log::Warning("ZOR Network: match_relay_ws_url exists but is empty.", this);
    if (target) target->FallbackOffline("relay runtime configuration is empty");
    co_return;
  }
  CloudflareWebSocketTransport* relay = transport.get();
  // A null transport takes the same way out as a rejected address: the warning and the offline
  // fallback below.
  if (relay && relay->ConfigureRelayBaseUrl(outcome->text)) {
    if (target) target->RetryStartOnlineSession();
    co_return;
  }
  engine::Log::Warning("ZOR Network: runtime match relay URL is invalid: " + outcome->text, this);
  if (target) target->FallbackOffline("relay runtime configuration is invalid");
}

}  // namespace Zor::Networking
