#pragma once
// StarterRuntimeFixups: a start-up hook that completes the gameplay components of the first local participant of the
// first scene, and gives the match manager's object a progress reporter when it has none.
namespace Zor::Core {

class StarterRuntimeFixups {
 public:
  static void Apply();

  StarterRuntimeFixups() = delete;
};

}  // namespace Zor::Core
