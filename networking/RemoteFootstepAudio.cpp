#include "networking/RemoteFootstepAudio.h"

#include "engine/core/Singleton.h"

namespace Zor::Networking {
namespace {
struct FootstepEvents {
  engine::Event<engine::Vector3, float> stepEmitted;
};
}  // namespace

engine::Event<engine::Vector3, float>& RemoteFootstepAudio::StepEmitted() {
  return engine::PerApplication<FootstepEvents>().stepEmitted;
}

}  // namespace Zor::Networking
