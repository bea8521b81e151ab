#include "networking/RemotePlayerProxy.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/Engine.h"
#include "engine/testing/EngineTest.h"

namespace Zor::Networking {
namespace {

using engine::Vector3;

class RemotePlayerProxyTest : public engine::testing::EngineTest {
 protected:
  static RemotePlayerProxy* Make(const std::string& playerId, engine::Transform* parent = nullptr) {
    auto* proxy = engine::GameObject::Create("Remote", parent)->AddComponent<RemotePlayerProxy>().get();
    proxy->Initialize(playerId);
    return proxy;
  }
  static RemotePlayerProxy* Find(const std::string& playerId) {
    RemotePlayerProxy* found = nullptr;
    const bool ok = RemotePlayerProxy::TryFind(playerId, found);
    EXPECT_EQ(ok, found != nullptr);
    return found;
  }
};

TEST_F(RemotePlayerProxyTest, TheRegistryFindsLiveProxiesAndANewerOneKeepsItsId) {
  RemotePlayerProxy* first = Make("p-1");
  EXPECT_EQ(first->PlayerId(), "p-1");
  EXPECT_EQ(Find("p-1"), first);
  EXPECT_EQ(Find("p-2"), nullptr);
  Make("");
  EXPECT_EQ(Find(""), nullptr);  // a blank id is not registered

  RemotePlayerProxy* newer = Make("p-1");
  EXPECT_EQ(Find("p-1"), newer);
  engine::DestroyImmediate(first->gameObject());
  EXPECT_EQ(Find("p-1"), newer);  // the old proxy's end leaves the newer entry
  engine::DestroyImmediate(newer->gameObject());
  EXPECT_EQ(Find("p-1"), nullptr);
}

TEST_F(RemotePlayerProxyTest, ASeatParentsTheProxyAndLeavingItRestoresTheParentKeepingThePose) {
  engine::Transform* world = engine::GameObject::Create("World")->transform();
  RemotePlayerProxy* proxy = Make("p-1", world);
  proxy->transform()->SetPosition({1, 0, 1});
  engine::Transform* seatPoint = engine::GameObject::Create("Seat")->transform();
  seatPoint->SetPositionAndRotation({20, 1.2f, 5}, engine::Quaternion::Euler(0, 90, 0));

  proxy->SetVehicleSeat(seatPoint, true);
  EXPECT_TRUE(proxy->Seated());
  EXPECT_EQ(proxy->transform()->parent(), seatPoint);
  EXPECT_EQ(proxy->transform()->localPosition(), Vector3::zero());
  EXPECT_LT(engine::Quaternion::Angle(proxy->transform()->rotation(), seatPoint->rotation()), 0.01f);

  seatPoint->SetPosition({40, 1.2f, 5});
  proxy->SetVehicleSeat(seatPoint, false);
  EXPECT_FALSE(proxy->Seated());
  EXPECT_EQ(proxy->transform()->parent(), world);
  EXPECT_LT(Vector3::Distance(proxy->transform()->position(), {40, 1.2f, 5}), 1e-4f);

  proxy->SetVehicleSeat(nullptr, true);  // seated without a seat point: stays off
  EXPECT_FALSE(proxy->Seated());
  EXPECT_EQ(proxy->transform()->parent(), world);
}

}  // namespace
}  // namespace Zor::Networking
