#pragma once
// SmokeCloudRuntime: a drifting particle smoke cloud on its own object: grey for smoke grenades, red for the signal
// of a landed airdrop. Purely visual. The object is destroyed lifetime + 7 s after it was built.
#include <memory>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"

namespace engine {
class Shader;
}

namespace Zor::Combat {

class SmokeCloudRuntime : public engine::Behaviour {
  ZOR_COMPONENT(SmokeCloudRuntime)
 public:
  static constexpr std::string_view SoftSmokeResource = "Shaders/QamSoftSmoke";
  static constexpr std::string_view SoftSmokeShaderName = "Zor/QamSoftSmoke";
  /// Seconds the object outlives its lifetime (the cloud keeps emitting until then).
  static constexpr float kLinger = 7.0f;

  /// Grey grenade smoke for 22 s, object "SmokeCloud".
  static SmokeCloudRuntime* Spawn(const engine::Vector3& position);
  /// Red signal smoke for max(5, seconds), object "AirdropSignalSmoke".
  static SmokeCloudRuntime* SpawnSignal(const engine::Vector3& position, float seconds);
  /// A new object of that name at `position` with the component, built at once.
  static SmokeCloudRuntime* SpawnColored(const engine::Vector3& position, const engine::Color& color, float seconds,
                                         std::string_view objectName);
  /// The first shader of the chain: the soft-smoke resource, the shader named "Zor/QamSoftSmoke", the built-in unlit
  /// particle, mobile alpha-blended particle and default sprite shaders; null when none is found.
  static std::shared_ptr<engine::Shader> FindSmokeShader();

  /// Sets up the emitter (stopped and cleared while configured), plays it and schedules the object's destruction.
  void Build();

  // Authored values.
  float lifetime = 22.0f;
  engine::Color smokeColor{0.72f, 0.72f, 0.72f, 0.88f};

  ZOR_FIELDS(lifetime, smokeColor)
};

}  // namespace Zor::Combat
