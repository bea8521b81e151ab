#pragma once
// BattleRoyaleSettings: the match's authoring values (match sizes, zone radii, health, platform switches) as one data
// asset (editor menu entry "ZOR/Battle Royale Settings"). Nothing reads it: each rule's own constants decide the
// match. Validate is the editor's step after every edit.
#include <string>
#include <string_view>

#include "engine/core/Asset.h"
#include "engine/core/FieldMacros.h"

namespace Zor::Core {

class BattleRoyaleSettings : public engine::Asset {
 public:
  /// The editor's menu entry and the name a new asset gets.
  static constexpr std::string_view kMenuEntry = "ZOR/Battle Royale Settings";
  static constexpr std::string_view kDefaultAssetName = "BattleRoyaleSettings";

  BattleRoyaleSettings() : engine::Asset(std::string(kDefaultAssetName)) {}
  std::string_view TypeName() const override { return "BattleRoyaleSettings"; }

  /// Keeps minHumanPlayers within 0..maxPlayers and finalZoneRadius at most initialZoneRadius.
  void Validate();

  // "Match" (editor minimums in brackets)
  int maxPlayers = 32;                     ///< [2]
  int minHumanPlayers = 8;                 ///< [0]
  bool fillWithBots = true;
  float preMatchCountdownSeconds = 20.0f;  ///< [1]
  // "Zone"
  float initialZoneRadius = 1200.0f;      ///< m [10]
  float finalZoneRadius = 20.0f;          ///< m [5]
  int zonePhases = 7;                     ///< [1]
  float firstZoneDelaySeconds = 120.0f;   ///< [5]
  // "Player"
  float maxHealth = 100.0f;  ///< [1]
  float maxArmor = 100.0f;   ///< [1]
  int backpackSlots = 20;    ///< [1]
  int squadSize = 4;         ///< [1]
  // "Platforms"
  bool androidEnabled = true;
  bool iosEnabled = true;
  bool windowsEnabled = true;

  ZOR_RECORD(maxPlayers, minHumanPlayers, fillWithBots, preMatchCountdownSeconds, initialZoneRadius, finalZoneRadius,
             zonePhases, firstZoneDelaySeconds, maxHealth, maxArmor, backpackSlots, squadSize, androidEnabled,
             iosEnabled, windowsEnabled)
};

}  // namespace Zor::Core
