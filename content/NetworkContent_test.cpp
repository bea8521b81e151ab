#include "content/NetworkContent.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Resources.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/testing/EngineTest.h"
#include "networking/MatchNetworkRuntimeInstaller.h"
#include "networking/RemotePlayerProxy.h"

namespace Zor::Content {
namespace {

class NetworkContentTest : public engine::testing::EngineTest {
 protected:
  void TearDown() override {
    engine::Resources::Clear();
    EngineTest::TearDown();
  }
};

TEST_F(NetworkContentTest, RemotePlayerTemplateCarriesTheProxyAndABodyCapsule) {
  RegisterNetworkContent();
  // The path the network installer loads.
  const auto remote = engine::Resources::LoadTemplate(Networking::MatchNetworkRuntimeInstaller::kRemotePlayerPath);
  ASSERT_TRUE(remote.valid());
  engine::GameObject* copy = engine::Instantiate(remote, {5, 0, 5}, engine::Quaternion::identity());
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->GetComponent<Networking::RemotePlayerProxy>(), nullptr);
  auto* capsule = copy->GetComponent<engine::CapsuleCollider>();
  ASSERT_NE(capsule, nullptr);
  EXPECT_FLOAT_EQ(capsule->height(), 2.0f);
  EXPECT_EQ(capsule->center(), engine::Vector3(0.0f, 1.0f, 0.0f));
}

}  // namespace
}  // namespace Zor::Content
