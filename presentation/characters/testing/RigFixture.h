#pragma once
// Fixture for the procedural rig pose services: a "Match" scene (and a "Lobby") with both services installed, and
// helpers to read a bone's local rotation against Euler targets.
#include <gtest/gtest.h>

#include "engine/core/SceneManager.h"
#include "engine/testing/EngineTest.h"
#include "presentation/characters/QamRiggedCharacterCombatPoseRuntime.h"
#include "presentation/characters/QamRiggedCharacterMotionRuntime.h"
#include "presentation/characters/testing/CharacterFixture.h"

namespace Zor::Presentation::Testing {

class RigFixture : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::SceneManager::RegisterScene("Match", [] {});
    engine::SceneManager::RegisterScene("Lobby", [] {});
    Load("Match");
    BattleRoyale::QamRiggedCharacterMotionRuntime::Bootstrap();
    BattleRoyale::QamRiggedCharacterCombatPoseRuntime::Bootstrap();
    motion = BattleRoyale::QamRiggedCharacterMotionRuntime::Instance().get();
    combat = BattleRoyale::QamRiggedCharacterCombatPoseRuntime::Instance().get();
  }
  void Load(const char* scene) {
    engine::SceneManager::LoadScene(scene);
    Step();
  }
  /// A character without animator (so a fallback rig), unarmed unless `armed`.
  FixtureCharacter Character(const char* name, const engine::Vector3& at, bool armed, bool local = false) {
    CharacterOptions o;
    o.gameplay = false;
    o.animator = false;
    o.weapons = armed;
    o.local = local;
    return MakeFixtureCharacter(name, at, o);
  }
  /// Degrees between a bone's local rotation and the Euler target.
  static float Off(const engine::Transform* bone, float x, float y, float z) {
    return engine::Quaternion::Angle(bone->localRotation(), engine::Quaternion::Euler(x, y, z));
  }
  BattleRoyale::QamRiggedCharacterMotionRuntime* motion = nullptr;
  BattleRoyale::QamRiggedCharacterCombatPoseRuntime* combat = nullptr;
};

}  // namespace Zor::Presentation::Testing
