#pragma once
// CloudflareSfuSignalingClient: the HTTPS JSON client of the voice service's signalling endpoint. Four requests,
// join, sync, renegotiate and leave, each a routine that posts one JSON record to the endpoint's base address plus
// its path with the hosted-auth session's bearer token and reports through exactly one of its two callbacks (either
// may be empty). Only an "https://" endpoint counts as configured: otherwise, or without a signed-in hosted-auth
// session, a request fails at once and nothing is sent. Leave reports nothing; its request is dispatched apart from
// this component, so it still arrives when the component is destroyed right after. Main thread only.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Engine.h"

namespace Zor::Voice {

class CloudflareSfuSignalingClient : public engine::Behaviour {
  ZOR_COMPONENT(CloudflareSfuSignalingClient)
 public:
  static constexpr std::string_view NotConfigured = "Voice signaling endpoint is not configured.";
  static constexpr std::string_view NotSignedIn = "Not signed in.";
  static constexpr std::string_view InvalidPrefix = "Invalid voice signaling response: ";
  static constexpr std::string_view EmptyResponse = "Empty voice signaling response.";
  /// Seconds a request may take.
  static constexpr double kTimeoutSeconds = 12.0;

  struct JoinBody {
    std::string squadId;
    std::string sdp;  ///< the local offer
    ZOR_RECORD(squadId, sdp)
  };
  struct SyncBody {
    std::string squadId;
    std::string sessionId;
    ZOR_RECORD(squadId, sessionId)
  };
  struct RenegotiateBody {
    std::string squadId;
    std::string sessionId;
    std::string sdp;  ///< the local answer to the endpoint's offer
    ZOR_RECORD(squadId, sessionId, sdp)
  };
  struct LeaveBody {
    std::string squadId;
    std::string sessionId;
    ZOR_RECORD(squadId, sessionId)
  };
  /// The endpoint's reply. Success is decided by `error` alone: a non-blank one fails the request with its text.
  struct SignalResponse {
    std::string sessionId;  ///< join: the voice session every later request names
    std::string sdp;        ///< join: the answer; sync: the new offer when `changed`
    std::string sdpType;    ///< read, not used
    std::string publishedTrackName;  ///< read, not used
    bool changed = false;   ///< sync: the endpoint has a new offer to negotiate
    bool ok = false;        ///< read, not used
    std::string error;
    ZOR_RECORD(sessionId, sdp, sdpType, publishedTrackName, changed, ok, error)
  };

  using Success = std::function<void(const SignalResponse&)>;
  using Failed = std::function<void(const std::string& message)>;

  /// Stores the endpoint: none counts as empty; trimmed, then every trailing "/" removed.
  void Configure(std::optional<std::string_view> value);
  const std::string& Endpoint() const { return endpoint; }
  /// True when the endpoint is not blank and starts with "https://" (ignoring case).
  bool IsConfigured() const;

  /// Posts a JoinBody to "/join".
  engine::Routine Join(std::string squadId, std::string offerSdp, Success success, Failed failed);
  /// Posts a SyncBody to "/sync".
  engine::Routine Sync(std::string squadId, std::string sessionId, Success success, Failed failed);
  /// Posts a RenegotiateBody to "/renegotiate".
  engine::Routine Renegotiate(std::string squadId, std::string sessionId, std::string answerSdp, Success success,
                              Failed failed);
  /// When configured and signed in, dispatches a LeaveBody to "/leave" (outcome ignored); ends at once.
  engine::Routine Leave(std::string squadId, std::string sessionId);
  /// Leave's dispatch as a plain call, for an owner being destroyed (no routine can start on it any more): the
  /// request belongs to the engine's HTTP service until it ends. Returns whether it was sent.
  bool SendLeave(const std::string& squadId, const std::string& sessionId) const;
  /// The post every request shares: one request, exactly one callback. The body is written out before the routine
  /// first waits, so it need only live until then.
  template <class Body>
  engine::Routine Post(std::string path, const Body& body, Success success, Failed failed);

  ZOR_FIELDS(endpoint)

 private:
  std::string endpoint;
};

}  // namespace Zor::Voice
