#pragma once
// LobbyStartButton: a start button placed in an authored scene. At creation it binds the button on its own object
// to StartMatch exactly once. StartMatch asks the lobby state for a match (a blank display name becoming "Player"
// first); without a lobby state it loads "Match" directly when the build has that scene, and otherwise does nothing.
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"

namespace Zor::Lobby {

class LobbyStartButton : public engine::Behaviour {
  ZOR_COMPONENT(LobbyStartButton)
  ZOR_REQUIRE(engine::Button)
 public:
  void StartMatch();

  void Awake() override;

  // No fields of its own; cloning copies the enabled flag.
  bool HasFieldTable() const override { return true; }
  void CopyFieldsFrom(const engine::Component& other, const engine::CloneMap& map) override {
    CopyBaseFields(other, map);
  }
};

}  // namespace Zor::Lobby
