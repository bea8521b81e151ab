#pragma once
// QamLobby3DIconRuntime: puts a tile of the 4 x 4 menu icon atlas ("QAM/UI/qam_menu_icons_3d") on the left of every
// lobby button whose object name or label names a menu. A persistent service made once per launch after the first
// scene load; after every scene load it makes two passes (one frame and 0.2 s of real time, then 0.7 s more) in a
// "Lobby" scene (ignoring case) over every button of the loaded scenes and the persistent objects, inactive ones
// included. Without the atlas it does nothing. Main thread only.
#include <memory>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/math/Rect.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"

namespace Zor::Presentation {

class QamLobby3DIconRuntime : public engine::Behaviour {
  ZOR_COMPONENT(QamLobby3DIconRuntime)
 public:
  static constexpr std::string_view ObjectName = "QAM_Lobby3DIconRuntime";
  static constexpr std::string_view AtlasPath = "QAM/UI/qam_menu_icons_3d";
  static constexpr std::string_view IconName = "QAM_3D_MenuIcon";

  static void Bootstrap();
  static engine::Ref<QamLobby3DIconRuntime> Instance();

  /// One pass (nothing without the atlas or outside the lobby).
  void Apply();
  /// The tile (0..11) the button's lower-cased name, a blank and its first label's lower-cased text as written (the
  /// logical text of a label shaped for Arabic) name, or -1.
  static int ResolveTile(const engine::Button& button);
  /// The tile for a lower-cased "name label" value: the first row of the menu table whose word occurs, or -1.
  static int TileFor(std::string_view value);
  /// The atlas cell of a tile: columns left to right, rows top down, each 0.25 wide and high.
  static engine::Rect TileUv(int tile);
  /// Puts (or reuses) the button's child "QAM_3D_MenuIcon" showing the tile.
  void Attach(engine::Transform* parent, int tile);

  std::shared_ptr<engine::Texture> atlas;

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
