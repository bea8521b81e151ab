/*
 * Checks the seat sharing of one vehicle against a fake relay, using a real test car, its seat and
 * a driver. Local changes go through the seat or straight into the handlers and are read back from
 * the relay's list. Remote changes are raised on the relay's event and judged by the proxy's
 * parent, position and seated state.
 */
#include "networking/NetworkVehicleSeatSync.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/SupabaseSession.h"
#include "engine/core/Engine.h"
#include "engine/testing/EngineTest.h"
#include "networking/NetworkPlayerIdentity.h"
#include "networking/NetworkSeatEvent.h"
#include "networking/RemotePlayerProxy.h"
#include "networking/testing/FakeNetworkTransport.h"
#include "player/testing/LootTestScene.h"
#include "player/testing/VehicleTestScene.h"

namespace Zor::Networking {
namespace {

using engine::Vector3;
using testing::FakeNetworkTransport;
constexpr auto Seat = testing::MakeSeatEvent;

class NetworkVehicleSeatSyncTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Zor::Testing::GoOnline("me", "match-1");
    fake = engine::GameObject::Create("Relay")->AddComponent<FakeNetworkTransport>().get();
    fake->connected = true;
    car = Zor::Testing::MakeTestCar("Jeep", {10, 0, 0});
    seat = car->GetComponent<Vehicles::VehicleSeat>();
    // As a scene carries it: the transport set on the component before it wakes.
    car->gameObject()->SetActive(false);
    sync = car->gameObject()->AddComponent<NetworkVehicleSeatSync>().get();
    sync->transportBehaviour = fake;
    // Activation wakes the component, and Awake reads transportBehaviour, so the assignment has to
    // come before this line.
    car->gameObject()->SetActive(true);
    driver = Zor::Testing::MakeTestDriver({8, 0, 0})->GetComponent<Player::ThirdPersonMotor>();
  }

  /// A remote player's proxy under "World" at `position`.
  RemotePlayerProxy* MakeProxy(const std::string& playerId, const Vector3& position) {
    // One parent is shared by the proxies of a test, which lets a test check that an unseated
    // proxy returns to it.
    if (!world) world = engine::GameObject::Create("World")->transform();
    engine::GameObject* go = engine::GameObject::Create("Remote_" + playerId, world);
    go->transform()->SetPosition(position);
    auto* proxy = go->AddComponent<RemotePlayerProxy>().get();
    proxy->Initialize(playerId);
    return proxy;
  }

  FakeNetworkTransport* fake = nullptr;
  Vehicles::SimpleVehicleController* car = nullptr;
  Vehicles::VehicleSeat* seat = nullptr;
  NetworkVehicleSeatSync* sync = nullptr;
  Player::ThirdPersonMotor* driver = nullptr;
  engine::Transform* world = nullptr;
};

TEST_F(NetworkVehicleSeatSyncTest, TakesItsSeatTransportAndIdFromTheScene) {
  EXPECT_EQ(sync->Seat(), seat);
  EXPECT_EQ(sync->Transport(), fake);
  EXPECT_EQ(sync->VehicleId(), "vehicle_01");
  engine::GameObject* other = engine::GameObject::Create("Buggy");
  other->SetActive(false);
  // Whitespace counts as blank, so Awake replaces it with the object's name. The object is still
  // inactive here, which leaves time to set the id.
  other->AddComponent<NetworkVehicleSeatSync>()->vehicleId = "  ";
  other->SetActive(true);
  const auto* blank = other->GetComponent<NetworkVehicleSeatSync>();
  EXPECT_EQ(blank->VehicleId(), "Buggy");
  // The object has no VehicleSeat for Awake to find and no transport was set, so both stay null
  // and OnEnable subscribes to nothing.
  EXPECT_EQ(blank->Seat(), nullptr);
  EXPECT_EQ(blank->Transport(), nullptr);
}

TEST_F(NetworkVehicleSeatSyncTest, TheLocalPlayerEnteringAndLeavingIsAnnounced) {
  ASSERT_TRUE(seat->TryEnter(driver));
  seat->Exit();
  ASSERT_EQ(fake->seats.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const NetworkSeatEvent& sent = fake->seats[i];
    EXPECT_EQ(sent.playerId, "me");
    EXPECT_EQ(sent.vehicleId, "vehicle_01");
    // The first record is the entry and the second the exit, so only index 0 is seated.
    EXPECT_EQ(sent.seated, i == 0);
    EXPECT_FALSE(sent.accepted);
    EXPECT_NEAR(sent.timestamp, engine::Time::utcNow(), 0.002);
  }
  // A driver that carries the local identity counts as local too.
  driver->gameObject()->AddComponent<NetworkPlayerIdentity>()->Initialize("me", true);
  // Calls the handler directly, without using the seat, and the count goes from 2 to 3.
  sync->HandleLocalEntered(driver);
  EXPECT_EQ(fake->seats.size(), 3u);
}

TEST_F(NetworkVehicleSeatSyncTest, NothingIsSentForAnotherPlayersDriverOrWithoutARelayOrSignIn) {
  engine::GameObject* remoteRoot = engine::GameObject::Create("RemoteRoot");
  remoteRoot->AddComponent<NetworkPlayerIdentity>()->Initialize("other", false);
  driver->transform()->SetParent(remoteRoot->transform(), true);
  sync->HandleLocalEntered(driver);  // the identity sits on an ancestor
  sync->HandleLocalEntered(nullptr);
  EXPECT_TRUE(fake->seats.empty());

  // The driver leaves the other player's root first; otherwise the identity check alone would
  // block the sends below and hide the connection and sign-in checks.
  driver->transform()->SetParent(nullptr, true);
  fake->connected = false;
  sync->HandleLocalEntered(driver);
  // The relay is connected again so that only the missing sign-in can stop the next event.
  fake->connected = true;
  Backend::SupabaseSession::Clear();
  sync->HandleLocalExited(driver);
  EXPECT_TRUE(fake->seats.empty());
}

TEST_F(NetworkVehicleSeatSyncTest, AnotherPlayersSeatEventsSeatAndUnseatItsProxyWhateverTheRelaySaid) {
  RemotePlayerProxy* proxy = MakeProxy("other", {3, 0, 4});
  fake->SeatReceived.Raise(Seat("other", "vehicle_01", true, false));  // not accepted: seated all the same
  EXPECT_TRUE(proxy->IsSeated());
  // Seating reparents the proxy to the seat point, which is how it travels with the car.
  EXPECT_EQ(proxy->transform()->parent(), seat->SeatPoint());
  EXPECT_EQ(proxy->transform()->localPosition(), Vector3::zero());

  car->transform()->SetPosition({30, 0, 0});  // the car drives off with the proxy on board
  // Read after the car has moved but before the proxy is unseated. A proxy put back at its start,
  // (3, 0, 4), would be far from this point and fail the distance check.
  const Vector3 seatAt = seat->SeatPoint()->position();
  fake->SeatReceived.Raise(Seat("other", "vehicle_01", false, true));
  EXPECT_FALSE(proxy->IsSeated());
  EXPECT_EQ(proxy->transform()->parent(), world);
  EXPECT_LT(Vector3::Distance(proxy->transform()->position(), seatAt), 1e-4f);  // left where it sat
}

TEST_F(NetworkVehicleSeatSyncTest, EventsOfTheLocalUserOtherVehiclesAndUnknownPlayersAreIgnored) {
  RemotePlayerProxy* proxy = MakeProxy("other", {3, 0, 4});
  // The local user gets a proxy too, so the first event below must be stopped by the user id check
  // and not by a failed proxy lookup.
  RemotePlayerProxy* mine = MakeProxy("me", {5, 0, 4});
  fake->SeatReceived.Raise(Seat("me", "vehicle_01", true, true));
  // The player is known here, so only the differing vehicle id can reject the event.
  fake->SeatReceived.Raise(Seat("other", "vehicle_02", true, true));
  fake->SeatReceived.Raise(Seat("stranger", "vehicle_01", true, true));
  fake->SeatReceived.Raise(Seat("", "vehicle_01", true, true));
  EXPECT_FALSE(proxy->IsSeated());
  EXPECT_FALSE(mine->IsSeated());
  EXPECT_EQ(proxy->transform()->parent(), world);

  // Without a seat the proxy is only taken off; disabled, the component hears nothing.
  sync->seat = nullptr;
  // The handler reads seat afresh for each event, so the reassignment takes effect at once and a
  // null seat point is passed on.
  fake->SeatReceived.Raise(Seat("other", "vehicle_01", true, true));
  EXPECT_FALSE(proxy->IsSeated());
  // Restored so that only the disabled state can explain why the next event has no effect.
  sync->seat = seat;
  sync->SetEnabled(false);
  fake->SeatReceived.Raise(Seat("other", "vehicle_01", true, true));
  EXPECT_FALSE(proxy->IsSeated());
  // Disabling also removed the handlers from the seat, so a local entry is not announced either.
  seat->TryEnter(driver);
  EXPECT_TRUE(fake->seats.empty());
}

}  // namespace
}  // namespace Zor::Networking
