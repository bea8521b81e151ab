#pragma once
// QamLobbyCharacterPreviewRuntime: shows the selected soldier as a live 3D model in the lobby. The soldier stands in a
// studio far from the lobby scene ("QAM_Lobby3DShowcaseRoot" at 1000, 1000, 1000) with four lights of its own and is
// rendered by the studio camera, which sees layer 30 only, into a 960 x 1080 render texture; the raw image
// "QAM_Lobby3DCharacter" inside the lobby screen's content frame shows it, between the lobby background and the
// panels. The soldier sways slowly about its vertical axis and is rebuilt whenever the selected character changes.
//
// A persistent service made once per launch after the first scene load. Per lobby visit it waits for the lobby screen
// (up to 160 tries 0.05 s of real time apart; none found, e.g. while a splash holds the lobby canvas inactive: no
// showcase this visit), then follows LobbyState::Changed; every scene load tears the studio and image down. Main
// thread only.
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"

namespace Zor::Lobby {
class LobbyState;
}

namespace Zor::Presentation {

class QamLobbyCharacterPreviewRuntime : public engine::Behaviour {
  ZOR_COMPONENT(QamLobbyCharacterPreviewRuntime)
 public:
  static constexpr std::string_view ObjectName = "QAM_LobbyCharacterPreviewRuntime";
  static constexpr int PreviewLayer = 30;
  static constexpr std::string_view LobbyHeroPath = "Models/QAM/Cinematic/JackalOperator";
  static constexpr std::string_view RootName = "QAM_Lobby3DShowcaseRoot";
  static constexpr std::string_view TextureName = "QAM_LobbyCharacterRT";
  static constexpr std::string_view CameraName = "QAM_LobbyPreviewCamera";
  static constexpr std::string_view MaskName = "QAM_Lobby3DShowcaseMask";
  static constexpr std::string_view BackdropName = "QAM_Lobby3DBackdrop";
  static constexpr std::string_view ImageName = "QAM_Lobby3DCharacter";
  static constexpr std::string_view CharacterPrefix = "QAM_Lobby3D_Character_";
  static constexpr int TextureWidth = 960;
  static constexpr int TextureHeight = 1080;
  static constexpr float FieldOfView = 28.0f;
  /// Tries of EnsurePreview per lobby visit, and the real time between two.
  static constexpr int MaxTries = 160;
  static constexpr double TryInterval = 0.05;
  static constexpr std::string_view MissingModelWarning = "QAM lobby 3D preview missing imported Jackal operator";

  /// Start-up hook: makes the persistent service once.
  static void Bootstrap();
  static engine::Ref<QamLobbyCharacterPreviewRuntime> Instance();
  /// The selected soldier 1..6: "soldier_NN" of the lobby state clamped to 1..6; blank, other ids or no number: 1;
  /// no lobby state: 2.
  static int SelectedCharacterIndex();

  /// Builds what is missing of the studio and the lobby-screen image; false (building nothing) without an active
  /// "SafeRoot" with a rectangle.
  bool EnsurePreview();
  /// Shows the selected soldier in the lobby (nothing when it already shows that one).
  void RefreshCharacter();
  /// Turns the soldier to `baseYaw`, centres it on the studio root (a little right of the picture's centre) and
  /// places the camera to frame it; nothing without renderers.
  void FrameCharacter();
  /// Takes the image, the soldier, the studio and the render texture down and stops following the lobby state.
  void DestroyPreview();

  engine::Ref<engine::GameObject> previewRoot;
  engine::Ref<engine::GameObject> character;
  engine::Ref<engine::Camera> previewCamera;
  std::shared_ptr<engine::RenderTexture> renderTexture;
  engine::Ref<engine::RawImage> previewImage;
  engine::Ref<engine::Image> maskPanel;
  int activeIndex = -1;
  float baseYaw = 170.0f;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  bool HasFieldTable() const override { return true; }
  void CopyFieldsFrom(const engine::Component& other, const engine::CloneMap& map) override {
    CopyBaseFields(other, map);
  }

 private:
  void BuildCamera();
  void BuildImage(engine::Transform* safeRoot, engine::Transform* contentFrame);
  void Subscribe();
  void Unsubscribe();
  void HandleSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode);
  engine::Routine ApplyDelayed();
  bool subscribed_ = false;
  engine::Ref<Lobby::LobbyState> followedState_;
};

}  // namespace Zor::Presentation
