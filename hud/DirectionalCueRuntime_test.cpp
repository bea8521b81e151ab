#include "hud/DirectionalCueRuntime.h"

#include <gtest/gtest.h>

#include "audio/QamEnhancedCombatAudioRuntime.h"
#include "hud/testing/SeededMatchTest.h"
#include "networking/RemoteFootstepAudio.h"

namespace Zor::Hud {
namespace {

class DirectionalCueMatchTest : public Testing::SeededMatchTest {
 protected:
  static DirectionalCueRuntime* Cues() { return engine::FindObjectOfType<DirectionalCueRuntime>(); }
  /// A world position `offset` away from the local player, in the player's frame.
  static engine::Vector3 Around(const engine::Vector3& offset) {
    engine::Transform* me = Local()->transform();
    return me->position() + me->rotation() * offset;
  }
  static void Footstep(const engine::Vector3& at) { Networking::RemoteFootstepAudio::StepEmitted().Raise(at, 3.2f); }
  static void Gunshot(const engine::Vector3& at) {
    Audio::QamEnhancedCombatAudioRuntime::RemoteLoudSoundHeard().Raise(at);
  }
  /// Where the arrow sits on the screen and which way its tip points (unit, screen up is +y).
  static void ExpectArrow(engine::Text* arrow, const engine::Vector2& position) {
    ASSERT_TRUE(arrow->gameObject()->activeSelf());
    EXPECT_NEAR(arrow->rectTransform()->anchoredPosition().x, position.x, 0.05f);
    EXPECT_NEAR(arrow->rectTransform()->anchoredPosition().y, position.y, 0.05f);
    const engine::Vector3 tip = arrow->transform()->localRotation() * engine::Vector3::up();
    const engine::Vector2 outward = position.normalized();
    EXPECT_NEAR(tip.x, outward.x, 1e-3f);
    EXPECT_NEAR(tip.y, outward.y, 1e-3f);
  }
};

TEST_F(DirectionalCueMatchTest, FootstepsAndGunshotsPointTheirArrowsAndFadeOnTime) {
  BootMatch();
  DirectionalCueRuntime* cues = Cues();
  ASSERT_NE(cues, nullptr);
  EXPECT_EQ(engine::FindObjectsOfType<DirectionalCueRuntime>().size(), 1u);
  ASSERT_TRUE(cues->HasUi());
  JumpAndLand();

  // A footstep 10 m behind: the near arrow 155 below the centre, pointing down, for 0.72 s.
  Footstep(Around({0.0f, 0.0f, -10.0f}));
  EXPECT_EQ(cues->NearCueCount(), 1);
  ExpectArrow(cues->nearArrow.get(), {0.0f, -155.0f});
  RunFor(0.7, 0.01f);
  EXPECT_TRUE(cues->nearArrow->gameObject()->activeSelf());
  RunFor(0.03, 0.01f);
  EXPECT_FALSE(cues->nearArrow->gameObject()->activeSelf());

  // A gunshot 100 m to the left: the far arrow 205 left of the centre, pointing left, for 1.05 s. Height does not
  // count; 130 m is beyond hearing.
  Gunshot(Around({-100.0f, 0.0f, 0.0f}));
  ExpectArrow(cues->farArrow.get(), {-205.0f, 0.0f});
  EXPECT_FALSE(cues->nearArrow->gameObject()->activeSelf()) << "the kinds are apart";
  RunFor(1.0, 0.01f);
  EXPECT_TRUE(cues->farArrow->gameObject()->activeSelf());
  RunFor(0.06, 0.01f);
  EXPECT_FALSE(cues->farArrow->gameObject()->activeSelf());
  EXPECT_TRUE(cues->ShowFar(Around({0.0f, 60.0f, 100.0f})));
  ExpectArrow(cues->farArrow.get(), {0.0f, 205.0f});
  const int far = cues->FarCueCount();
  Gunshot(Around({130.0f, 0.0f, 0.0f}));
  EXPECT_FALSE(cues->ShowFar(Around({0.0f, 0.0f, 0.2f})));
  EXPECT_FALSE(cues->ShowNear(Around({40.0f, 0.0f, 0.0f})));
  EXPECT_EQ(cues->FarCueCount(), far);

  // A second footstep 0.3 s later from the other side moves the one arrow and restarts its time.
  Footstep(Around({10.0f, 0.0f, 0.0f}));
  RunFor(0.3, 0.01f);
  Footstep(Around({-10.0f, 0.0f, 0.0f}));
  ExpectArrow(cues->nearArrow.get(), {-155.0f, 0.0f});
  RunFor(0.7, 0.01f);
  EXPECT_TRUE(cues->nearArrow->gameObject()->activeSelf()) << "0.72 s from the second step";
  RunFor(0.03, 0.01f);
  EXPECT_FALSE(cues->nearArrow->gameObject()->activeSelf());

  // Disabled, it hears nothing.
  cues->SetEnabled(false);
  const int near = cues->NearCueCount();
  Footstep(Around({0.0f, 0.0f, 5.0f}));
  EXPECT_EQ(cues->NearCueCount(), near);
}

TEST_F(DirectionalCueMatchTest, CuesBeforeTheLocalPlayerIsKnownAreDropped) {
  engine::SceneManager::RegisterScene("Match", nullptr);
  engine::SceneManager::Boot("Match", {}, {});
  DirectionalCueRuntime::Install();
  DirectionalCueRuntime::Install();
  ASSERT_EQ(engine::FindObjectsOfType<DirectionalCueRuntime>().size(), 1u);
  DirectionalCueRuntime* cues = Cues();
  Footstep({3.0f, 0.0f, 3.0f});
  EXPECT_EQ(cues->NearCueCount(), 0);
  auto* go = engine::GameObject::Create("Player");
  go->AddComponent<Player::PlayerVitals>();
  go->AddComponent<Participant>()->ConfigureAsLocalPlayer("Player");
  RunFor(0.6);
  Footstep({3.0f, 0.0f, 3.0f});
  EXPECT_EQ(cues->NearCueCount(), 1) << "found by the search every 0.5 s";
}

}  // namespace
}  // namespace Zor::Hud
