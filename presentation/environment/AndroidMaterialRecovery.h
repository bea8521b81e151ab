#pragma once
// AndroidMaterialRecovery: a retired material repair service. Its one operation is kept for its callers and has no
// effect.
namespace Zor::Core {

class AndroidMaterialRecovery {
 public:
  /// Does nothing.
  static void EnsureInstalled() {}

  AndroidMaterialRecovery() = delete;
};

}  // namespace Zor::Core
