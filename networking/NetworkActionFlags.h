#pragma once
// NetworkActionFlags: the bits of a snapshot's `actionFlags`. The values travel on the wire and never change.
#include <cstdint>

namespace Zor::Networking {

enum class NetworkActionFlags : std::int32_t {
  None = 0,
  Reloading = 1,                 ///< the active weapon is reloading
  Healing = 2,                   ///< a medical kit is being used
  Knocked = 4,                   ///< the player is knocked down
  Driving = 8,                   ///< the player drives a vehicle
  Grounded = 16,                 ///< on the ground (also when the sender has no motor)
  ExtendedState = 0x40000000,    ///< always set by this client: Grounded and the others are reported
};

constexpr NetworkActionFlags operator|(NetworkActionFlags a, NetworkActionFlags b) {
  return static_cast<NetworkActionFlags>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
}
constexpr NetworkActionFlags& operator|=(NetworkActionFlags& a, NetworkActionFlags b) { return a = a | b; }
/// True when every bit of `flag` is set in `bits`.
constexpr bool HasFlag(std::int32_t bits, NetworkActionFlags flag) {
  return (bits & static_cast<std::int32_t>(flag)) == static_cast<std::int32_t>(flag);
}

}  // namespace Zor::Networking
