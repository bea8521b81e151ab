#pragma once
// engine::RtcSessionDescription: an SDP offer or answer as text.
#include <string>

namespace engine {

/// What a description is.
enum class RtcSdpType {
  Offer = 0,  ///< an offer
  Answer = 1  ///< an answer to an offer
};

struct RtcSessionDescription {
  RtcSdpType type = RtcSdpType::Offer;
  std::string sdp;
};

}  // namespace engine
