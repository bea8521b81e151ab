#pragma once
// QamRealisticArtRuntime: shows the weapon of the chosen loadout, one cell of the five-cell weapon atlas
// ("QAM/Weapons/qam_weapons_5_atlas"), on the right half of the lobby's section window while the loadout page is
// open. A persistent service made once per launch after the first scene load; it refreshes twice after installation
// and after every scene load (two frames and 0.25 s of real time, then 0.75 s more) and every 0.35 s of unscaled
// time, in a "Lobby" scene (ignoring case) only, so a loadout cycled while the page is open shows within 0.35 s.
// Main thread only.
#include <memory>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/math/Rect.h"
#include "engine/render/Texture.h"
#include "engine/ui/RawImage.h"

namespace Zor::Presentation {

class QamRealisticArtRuntime : public engine::Behaviour {
  ZOR_COMPONENT(QamRealisticArtRuntime)
 public:
  static constexpr std::string_view ObjectName = "QAM_RealisticArtRuntime";
  static constexpr std::string_view AtlasPath = "QAM/Weapons/qam_weapons_5_atlas";
  static constexpr std::string_view WeaponImageName = "QAM_RealisticWeaponPreview";
  static constexpr int AtlasColumns = 5;
  static constexpr float RefreshInterval = 0.35f;

  /// Start-up hook: makes the persistent service once.
  static void Bootstrap();
  static engine::Ref<QamRealisticArtRuntime> Instance();
  /// True when a text named "SectionTitle" under the window (inactive ones too) reads, lower-cased, "loadout",
  /// "عتاد" or "تجهيز".
  static bool ContainsLoadoutTitle(const engine::GameObject& modal);
  /// The atlas cell of a loadout name: smg or scout 3, sniper 4, marksman or dmr 2, heavy or shotgun 1, else 0.
  static int WeaponTile(std::string_view loadout);
  /// The texture rectangle of a tile in a grid of columns x rows (row 0 at the top; tiles clamped into the grid).
  static engine::Rect AtlasRect(int tile, int columns, int rows);

  /// In the lobby: loads the atlas when missing, then RefreshWeaponPreview.
  void RefreshLoadoutArt();
  /// Shows the chosen loadout's weapon over an open loadout page, else hides it.
  void RefreshWeaponPreview();

  std::shared_ptr<engine::Texture> weaponAtlas;
  engine::Ref<engine::RawImage> weaponImage;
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
