#pragma once
// QamLobbyArtworkAuthority: an older lobby artwork service the system keeps but never starts (nothing calls
// Bootstrap; an authored object may carry it). Once installed, after every lobby load it makes 24 passes 0.15 s of
// real time apart, giving every raw image named "LobbyBackground" (ignoring case, inactive ones included) the picture
// "QAM/UI/qam_lobby_modern_v2", shown and drawn first. Main thread only.
#include <memory>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/render/Texture.h"

namespace Zor::Presentation {

class QamLobbyArtworkAuthority : public engine::Behaviour {
  ZOR_COMPONENT(QamLobbyArtworkAuthority)
 public:
  static constexpr std::string_view ObjectName = "QAM_LobbyArtworkAuthority";
  static constexpr std::string_view TexturePath = "QAM/UI/qam_lobby_modern_v2";

  static void Bootstrap();
  static engine::Ref<QamLobbyArtworkAuthority> Instance();
  /// One pass (nothing while the picture is missing).
  void Apply();

  std::shared_ptr<engine::Texture> lobbyTexture;

  void Awake() override;
  void OnDestroy() override;

  bool HasFieldTable() const override { return true; }
  void CopyFieldsFrom(const engine::Component& other, const engine::CloneMap& map) override {
    CopyBaseFields(other, map);
  }

 private:
  void HandleSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode);
  engine::Routine ApplyWhenReady();
  bool subscribed_ = false;
  bool registered_ = false;
};

}  // namespace Zor::Presentation
