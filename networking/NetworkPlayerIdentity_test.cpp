/*
 * Checks the two ways an identity gets its values: Initialize, which overwrites both fields at any
 * time, and Awake, which fills in a blank local id from the session.
 */
#include "networking/NetworkPlayerIdentity.h"

#include <gtest/gtest.h>

#include "backend/SupabaseSession.h"
#include "engine/testing/EngineTest.h"

namespace Zor::Networking {
namespace {

class NetworkPlayerIdentityTest : public engine::testing::EngineTest {
 protected:
  void TearDown() override {
    // The session is static state, so a user saved by one test would otherwise be seen by the
    // next.
    Backend::SupabaseSession::Clear();
    EngineTest::TearDown();
  }
};

TEST_F(NetworkPlayerIdentityTest, InitializeSetsBothFields) {
  auto* identity = engine::GameObject::Create("Remote")->AddComponent<NetworkPlayerIdentity>().get();
  EXPECT_EQ(identity->PlayerId(), "");
  EXPECT_FALSE(identity->IsLocalPlayer());
  identity->Initialize("bot:007", false);
  EXPECT_EQ(identity->PlayerId(), "bot:007");
  identity->Initialize("user-1", true);
  EXPECT_EQ(identity->PlayerId(), "user-1");
  EXPECT_TRUE(identity->IsLocalPlayer());
}

TEST_F(NetworkPlayerIdentityTest, ALocalIdentityWithABlankIdTakesTheSignedInUserAtCreation) {
  Backend::SupabaseSession::Save("access", "refresh", "user-77");
  struct Case {
    bool local;
    const char* id;
    const char* expected;
  };
  // Only the first case is both local and blank; a single space counts as blank. The others show
  // that a given id is kept and that a remote identity stays empty.
  for (const Case& c : {Case{true, " ", "user-77"}, Case{true, "kept", "kept"}, Case{false, "", ""}}) {
    engine::GameObject* go = engine::GameObject::Create("Player");
    go->SetActive(false);  // set the authored fields before creation runs
    auto identity = go->AddComponent<NetworkPlayerIdentity>();
    identity->localPlayer = c.local;
    identity->playerId = c.id;
    // Activation is what runs Awake, now with the fields in place.
    go->SetActive(true);
    EXPECT_EQ(identity->PlayerId(), c.expected) << c.local << " '" << c.id << "'";
  }
}

}  // namespace
}  // namespace Zor::Networking
