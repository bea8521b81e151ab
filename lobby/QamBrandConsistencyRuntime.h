#pragma once
// QamBrandConsistencyRuntime: replaces two older title texts in every scene. A persistent service made once per
// launch after the first scene load; after every scene load it makes two passes (one frame and 0.25 s of real time,
// then 0.75 s more) over every text of the loaded scenes and the persistent objects, inactive ones included.
// Texts created after the last pass keep theirs. Main thread only.
#include <string>
#include <string_view>

#include "engine/core/Engine.h"

namespace Zor::Presentation {

class QamBrandConsistencyRuntime : public engine::Behaviour {
  ZOR_COMPONENT(QamBrandConsistencyRuntime)
 public:
  static constexpr std::string_view ObjectName = "QAM_BrandConsistencyRuntime";
  static constexpr std::string_view Brand = "QAM // BATTLE ROYALE";

  /// The start-up hook: once per launch, in any first scene, the persistent object with the service.
  static void Bootstrap();
  static engine::Ref<QamBrandConsistencyRuntime> Instance();
  /// A text holding "ZOR // CINDREL" or "ZOR // Cindrel" becomes "QAM // BATTLE ROYALE" as a whole; a text that is
  /// exactly "ZOR" becomes "QAM"; others stay.
  static std::string Rebrand(const std::string& text);
  /// One pass over every text.
  static void Apply();

  void Awake() override;
  void OnDestroy() override;

  bool HasFieldTable() const override { return true; }
  void CopyFieldsFrom(const engine::Component& other, const engine::CloneMap& map) override {
    CopyBaseFields(other, map);
  }

 private:
  void HandleSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode);
  engine::Routine ApplyDelayed();
  bool subscribed_ = false;
};

}  // namespace Zor::Presentation
