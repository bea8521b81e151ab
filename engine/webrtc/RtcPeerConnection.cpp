/*
 * Maps each connection state to its fixed name; the views point at string literals, so they stay
 * valid.
 */
#include "engine/webrtc/RtcPeerConnection.h"

namespace engine {

std::string_view RtcPeerConnectionStateName(RtcPeerConnectionState state) {
  switch (state) {
    case RtcPeerConnectionState::New:
      return "New";
    case RtcPeerConnectionState::Connecting:
      return "Connecting";
    case RtcPeerConnectionState::Connected:
      return "Connected";
    case RtcPeerConnectionState::Disconnected:
      return "Disconnected";
    case RtcPeerConnectionState::Failed:
      return "Failed";
    case RtcPeerConnectionState::Closed:
      return "Closed";
  }
  // Reached only by a value outside the enumerators, such as one cast from 9.
  return "New";
}

}  // namespace engine
