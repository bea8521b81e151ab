/*
 * Raises fire records on a fake transport and checks the clones and sounds that result, so the
 * subscription, the own-shot filter and the spawning are tested together. SetUp builds the relay
 * before the component that refers to it. The tests find the spawned objects by their clone names
 * and let time run to see them expire.
 */
#include "networking/RemoteFireEffects.h"

#include <gtest/gtest.h>

#include "backend/SupabaseSession.h"
#include "engine/audio/AudioMonitor.h"
#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/testing/EngineTest.h"
#include "networking/NetworkFireEvent.h"
#include "networking/testing/FakeNetworkTransport.h"

namespace Zor::Networking {
namespace {

using engine::Vector3;

class RemoteFireEffectsTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The signed-in user is "me", the id that HandleFire compares with a record's playerId to drop
    // own shots.
    Backend::SupabaseSession::Save("token", "", "me");
    engine::Resources::RegisterTemplate("Test/Flash", [] { return engine::GameObject::Create("Flash"); });
    engine::Resources::RegisterTemplate("Test/Tracer", [] {
      auto* tracer = engine::GameObject::Create("Tracer");
      // Width and height differ from each other and from 1, so the test can tell that only z is
      // replaced by the tracer length.
      tracer->transform()->SetLocalScale({0.05f, 0.06f, 1.0f});
      return tracer;
    });
    relay = engine::GameObject::Create("Relay")->AddComponent<testing::FakeNetworkTransport>().get();
    // Authored: the references are set while the object is built, before it wakes.
    engine::BuildScope build;
    auto* object = engine::GameObject::Create("RemoteFireEffects");
    effects = object->AddComponent<RemoteFireEffects>().get();
    effects->transportBehaviour = relay;
    effects->muzzleFlashTemplate = engine::Resources::LoadTemplate("Test/Flash");
    effects->tracerTemplate = engine::Resources::LoadTemplate("Test/Tracer");
    effects->audioSource = object->AddComponent<engine::AudioSource>();
    effects->remoteShotClip = engine::AudioClip::Create("shot", 4800, 1, 48000);
  }
  void TearDown() override {
    engine::Resources::Clear();
    EngineTest::TearDown();
  }
  void Fire(const char* who, const Vector3& origin, const Vector3& direction) {
    NetworkFireEvent fire;
    fire.playerId = who;
    fire.origin = origin;
    fire.direction = direction;
    relay->FireReceived.Raise(fire);
  }

  testing::FakeNetworkTransport* relay = nullptr;
  RemoteFireEffects* effects = nullptr;
};

TEST_F(RemoteFireEffectsTest, AnotherPlayersShotShowsFlashTracerAndSoundForTheirLifetime) {
  // The direction has length 2 on purpose: normalized, the tracer sits at 3 + 9 = 12, while the
  // raw vector would put it at 3 + 18 = 21.
  Fire("peer-1", {1, 2, 3}, {0, 0, 2});
  auto* flash = engine::GameObject::Find("Flash(Clone)");
  auto* tracer = engine::GameObject::Find("Tracer(Clone)");
  ASSERT_NE(flash, nullptr);
  ASSERT_NE(tracer, nullptr);
  EXPECT_EQ(flash->transform()->position(), Vector3(1, 2, 3));
  EXPECT_EQ(tracer->transform()->position(), Vector3(1, 2, 12));  // half of 18 m along the shot
  EXPECT_EQ(tracer->transform()->localScale(), Vector3(0.05f, 0.06f, 18.0f));
  EXPECT_EQ(tracer->transform()->forward(), Vector3(0, 0, 1));
  ASSERT_EQ(engine::AudioMonitor::PlayedClip("shot").size(), 1u);
  EXPECT_EQ(engine::AudioMonitor::PlayedClip("shot")[0].position, Vector3(1, 2, 3));
  // Just past the default lifetime of 0.2 s, so both clones must be gone.
  RunFor(0.25);
  EXPECT_EQ(engine::GameObject::Find("Flash(Clone)"), nullptr);
  EXPECT_EQ(engine::GameObject::Find("Tracer(Clone)"), nullptr);
}

TEST_F(RemoteFireEffectsTest, AZeroDirectionShootsAlongWorldForwardAndOwnShotsShowNothing) {
  Fire("peer-1", {0, 1, 0}, {0, 0, 0});
  auto* tracer = engine::GameObject::Find("Tracer(Clone)");
  ASSERT_NE(tracer, nullptr);
  // World forward times half of 18 m gives z = 9.
  EXPECT_EQ(tracer->transform()->position(), Vector3(0, 1, 9));
  // Lets the peer's tracer expire first; otherwise the lookup after the own shot would still find
  // it.
  RunFor(0.25);
  Fire("me", {0, 1, 0}, {1, 0, 0});
  EXPECT_EQ(engine::GameObject::Find("Tracer(Clone)"), nullptr);
  // The one recorded sound is the peer's earlier shot, so the own shot added none.
  EXPECT_EQ(engine::AudioMonitor::PlayedClip("shot").size(), 1u);
  // Disabled, it stops listening.
  effects->SetEnabled(false);
  Fire("peer-1", {0, 1, 0}, {1, 0, 0});
  EXPECT_EQ(engine::GameObject::Find("Tracer(Clone)"), nullptr);
}

}  // namespace
}  // namespace Zor::Networking
