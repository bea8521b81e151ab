#pragma once
// LobbyState: the persistent singleton of the lobby's choices (mode, soldier, display name), and the event through
// which every start control asks for a match. One instance survives scene loads; a second component destroys its
// own object at creation. Instance() is empty when the application started in another scene and nothing created one.
#include <string>
#include <string_view>

#include "backend/MatchMode.h"
#include "engine/core/Engine.h"

namespace Zor::Lobby {

class LobbyState : public engine::Behaviour {
  ZOR_COMPONENT(LobbyState)
 public:
  /// The display name when none was chosen, and what a blank name becomes.
  static constexpr std::string_view DefaultDisplayName = "Player";
  static constexpr std::string_view DefaultCharacterId = "soldier_02";
  /// Longest display name, in UTF-16 code units.
  static constexpr std::size_t MaxDisplayNameLength = 18;

  /// The live instance, or empty.
  static engine::Ref<LobbyState> Instance();
  /// A display name as the lobby keeps it: "Player" when blank, else trimmed and cut to its first 18 code units.
  static std::string CleanDisplayName(std::string_view value);

  MatchMode SelectedMode() const { return selectedMode; }
  const std::string& SelectedCharacterId() const { return selectedCharacterId; }
  const std::string& DisplayName() const { return displayName; }

  /// Stores the mode and raises Changed.
  void SetMode(MatchMode mode);
  /// Ignores a blank id (raises nothing); stores any other id unchanged and raises Changed.
  void SetCharacter(std::string_view characterId);
  /// A blank value becomes "Player"; otherwise trimmed and cut to its first 18 code units; raises Changed.
  void SetDisplayName(std::string_view value);
  /// Raises StartRequested; no checks.
  void RequestStartMatch();

  /// Raised after every successful setter call (also when the value did not change).
  engine::Event<> Changed;
  /// The request to start a match; the lobby's match launcher answers it.
  engine::Event<> StartRequested;

  void Awake() override;
  void OnDestroy() override;

  ZOR_FIELDS(selectedMode, selectedCharacterId, displayName)

 private:
  MatchMode selectedMode = MatchMode::Solo;
  std::string selectedCharacterId = std::string(DefaultCharacterId);
  std::string displayName = std::string(DefaultDisplayName);
};

}  // namespace Zor::Lobby
