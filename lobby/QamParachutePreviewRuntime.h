#pragma once
// QamParachutePreviewRuntime: shows the parachute picture ("QAM/UI/qam_parachute") on the right half of the lobby's
// section window while the page shown mentions the parachute (the wardrobe's parachute slot, in English or Arabic).
// A persistent service made once per launch after the first scene load; it refreshes 10 frames after installation
// and after every scene load, and every 0.35 s of unscaled time, acting in a "Lobby" scene (ignoring case) only.
// Only texts active in the hierarchy count, so the hidden wardrobe of another page shows no parachute. Main thread
// only.
#include <memory>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/render/Texture.h"
#include "engine/ui/RawImage.h"

namespace Zor::Presentation {

class QamParachutePreviewRuntime : public engine::Behaviour {
  ZOR_COMPONENT(QamParachutePreviewRuntime)
 public:
  static constexpr std::string_view ObjectName = "QAM_ParachutePreviewRuntime";
  static constexpr std::string_view TexturePath = "QAM/UI/qam_parachute";
  static constexpr std::string_view PreviewName = "QAM_ApprovedParachutePreview";
  static constexpr float RefreshInterval = 0.35f;

  /// Start-up hook: makes the persistent service once.
  static void Bootstrap();
  static engine::Ref<QamParachutePreviewRuntime> Instance();
  /// True when a text active in the hierarchy under `root` mentions the parachute ("parachute", "مظلة", "المظلة").
  static bool ContainsParachuteText(const engine::GameObject& root);

  /// Shows the picture over an open section window whose page mentions the parachute, else hides it.
  void Refresh();

  std::shared_ptr<engine::Texture> texture;
  engine::Ref<engine::RawImage> preview;
  float nextRefresh = 0.0f;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  bool HasFieldTable() const override { return true; }
  void CopyFieldsFrom(const engine::Component& other, const engine::CloneMap& map) override {
    CopyBaseFields(other, map);
  }

 private:
  void HandleSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode);
  engine::Routine RefreshDelayed();
  bool subscribed_ = false;
};

}  // namespace Zor::Presentation
