/*
 * Tests the vehicle replication first against a fake transport, whose events are raised by hand
 * and whose sent records are read back, then against a real relay with a scripted second player.
 * The fake allows exact single events, so seat rules, timeouts, send rate, playback and rejected
 * records are tested there; the relay tests cover a race for the seat, late joining, release and a
 * lost driver. In both halves the session and match must be in place before the component can act
 * online, and frames must run for Update to do its part.
 */
#include "networking/NetworkVehicleSync.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "backend/MatchRoomState.h"
#include "backend/SupabaseSession.h"
#include "engine/core/Engine.h"
#include "engine/net/TrustStore.h"
#include "engine/testing/EngineTest.h"
#include "engine/testing/WallClockWait.h"
#include "networking/CloudflareWebSocketTransport.h"
#include "networking/NetworkPlayerSnapshot.h"
#include "networking/NetworkSeatEvent.h"
#include "networking/NetworkVehicleSnapshot.h"
#include "networking/NetworkVehicleSyncInstaller.h"
#include "networking/relay/testing/RelayTestHarness.h"
#include "networking/testing/FakeNetworkTransport.h"
#include "player/testing/LootTestScene.h"
#include "player/testing/VehicleTestScene.h"

namespace Zor::Networking {
namespace {

using engine::Quaternion;
using engine::Vector3;
using testing::FakeNetworkTransport;
// Arguments are player, vehicle, seated and accepted, in that order: ("other", "Car", true, false)
// is a request without a grant, ("other", "Car", false, true) a confirmed leave.
constexpr auto Seat = testing::MakeSeatEvent;

NetworkVehicleSnapshot Pose(const std::string& vehicle, const Vector3& position, double timestamp = 1.0) {
  NetworkVehicleSnapshot s;
  s.vehicleId = vehicle;
  s.driverId = "other";
  s.position = position;
  s.rotation = Quaternion::identity();
  s.timestamp = timestamp;
  return s;
}

class NetworkVehicleSyncTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Zor::Testing::MakeBlock("Floor", {0, -1, 0}, {400, 2, 400});
    car = Zor::Testing::MakeTestCar("Car", {0, 0, 0});
  }
  // Online with a connected fake relay; the vehicle's replication subscribes to it.
  void GoOnline() {
    // The session and the relay come first because the component looks for a transport as soon as
    // it is enabled; tests can then raise events without running a frame.
    Zor::Testing::GoOnline("me", "match-1");
    fake = engine::GameObject::Create("Relay")->AddComponent<FakeNetworkTransport>().get();
    fake->connected = true;
    sync = car->gameObject()->AddComponent<NetworkVehicleSync>().get();
  }
  engine::Rigidbody* Body() const { return car->GetComponent<engine::Rigidbody>(); }

  Vehicles::SimpleVehicleController* car = nullptr;
  NetworkVehicleSync* sync = nullptr;
  FakeNetworkTransport* fake = nullptr;
  std::vector<bool> answers;
  NetworkVehicleSync::SeatResult Record() {
    return [this](bool accepted) { answers.push_back(accepted); };
  }
};

TEST_F(NetworkVehicleSyncTest, TheIdIsTheObjectPathAndAtMostItsLast64Characters) {
  EXPECT_EQ(car->gameObject()->AddComponent<NetworkVehicleSync>()->VehicleId(), "Car");
  engine::GameObject* root = engine::GameObject::Create(std::string(40, 'r'));
  engine::GameObject* mid = engine::GameObject::Create("middle", root->transform());
  engine::GameObject* leaf = engine::GameObject::Create(std::string(22, 'v'), mid->transform());
  // 40 + 8 + 22 = 70 characters, 6 over the limit of 64, so substr(6) is what must remain; the
  // middle object's 40 + 7 = 47 fit and stay whole.
  const std::string path = std::string(40, 'r') + "/middle/" + std::string(22, 'v');
  ASSERT_EQ(path.size(), 70u);
  EXPECT_EQ(NetworkVehicleSync::BuildStableVehicleId(*leaf->transform()), path.substr(6));
  EXPECT_EQ(NetworkVehicleSync::BuildStableVehicleId(*mid->transform()), std::string(40, 'r') + "/middle");
  // An authored id is kept.
  engine::GameObject* authored = engine::GameObject::Create("Authored");
  // Awake fills in a blank id, so the object is kept inactive until the authored id is set;
  // activating it then runs Awake with that id in place.
  authored->SetActive(false);
  authored->AddComponent<NetworkVehicleSync>()->vehicleId = "jeep-7";
  authored->SetActive(true);
  EXPECT_EQ(authored->GetComponent<NetworkVehicleSync>()->VehicleId(), "jeep-7");
}

TEST_F(NetworkVehicleSyncTest, OfflineTheSeatIsGrantedAtOnceAndNothingIsSent) {
  sync = car->gameObject()->AddComponent<NetworkVehicleSync>().get();
  EXPECT_TRUE(sync->RequestDriverSeat(Record()));
  EXPECT_EQ(answers, std::vector<bool>{true});  // before returning
  EXPECT_TRUE(sync->LocalDriving());
  EXPECT_FALSE(sync->SeatRequestPending());
  sync->MarkLocalDriverActive();
  EXPECT_TRUE(car->DriverPresent());
  sync->ReleaseDriverSeat();
  EXPECT_FALSE(sync->LocalDriving());
  EXPECT_FALSE(car->DriverPresent());
}

TEST_F(NetworkVehicleSyncTest, OnlineOneRequestAtATimeAndOnlyOverAConnectedRelay) {
  GoOnline();
  fake->connected = false;
  EXPECT_FALSE(sync->RequestDriverSeat(Record()));
  fake->connected = true;
  ASSERT_TRUE(sync->RequestDriverSeat(Record()));
  EXPECT_TRUE(sync->SeatRequestPending());
  EXPECT_FALSE(sync->RequestDriverSeat(Record()));  // a second one waits for nothing and sends nothing
  ASSERT_EQ(fake->seats.size(), 1u);
  const NetworkSeatEvent& sent = fake->seats[0];
  EXPECT_EQ(sent.playerId, "me");
  EXPECT_EQ(sent.vehicleId, "Car");
  EXPECT_TRUE(sent.seated);
  EXPECT_FALSE(sent.accepted);
  // Rounding down loses less than 1 ms and the clock may move on a little, hence a tolerance of 2
  // ms.
  EXPECT_NEAR(sent.timestamp, engine::Time::utcNow(), 0.002);
  EXPECT_EQ(sent.timestamp, std::floor(sent.timestamp * 1000.0) / 1000.0);  // millisecond resolution
  EXPECT_TRUE(answers.empty());
}

// Each row raises one seat event and states the callback answers, both occupancy flags and the
// body's state that must follow. The rows for another car and a blank player must change nothing;
// for the other car the open request stays open, so no answer is recorded.
TEST_F(NetworkVehicleSyncTest, SeatEventsDecideWhoDrives) {
  GoOnline();
  struct Row {
    const char* name;
    bool request;  // a request is pending when the event arrives
    NetworkSeatEvent seat;
    std::vector<bool> answers;
    bool localDriving, remotelyOccupied, kinematic;
  };
  const std::vector<Row> rows = {
      {"own grant", true, Seat("me", "Car", true, true), {true}, true, false, false},
      {"own refusal", true, Seat("me", "Car", true, false), {false}, false, false, false},
      {"other takes it", false, Seat("other", "Car", true, true), {}, false, true, true},
      {"other only asked", false, Seat("other", "Car", true, false), {}, false, false, false},
      {"another car", true, Seat("me", "Truck", true, true), {}, false, false, false},
      {"blank player", false, Seat("", "Car", true, true), {}, false, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Every row gets a new component, since flags left by one row would decide the next. The
    // answers are cleared only afterwards, so a refusal given while the old component goes away
    // isn't counted against the new row.
    engine::DestroyImmediate(sync);
    answers.clear();
    sync = car->gameObject()->AddComponent<NetworkVehicleSync>().get();
    // The body outlives the component, and "other takes it" leaves it kinematic; without this the
    // row after it would start from the wrong state.
    Body()->SetIsKinematic(false);
    if (r.request) ASSERT_TRUE(sync->RequestDriverSeat(Record()));
    fake->SeatReceived.Raise(r.seat);
    EXPECT_EQ(answers, r.answers);
    EXPECT_EQ(sync->LocalDriving(), r.localDriving);
    EXPECT_EQ(sync->RemotelyOccupied(), r.remotelyOccupied);
    EXPECT_EQ(Body()->isKinematic(), r.kinematic);
  }
}

TEST_F(NetworkVehicleSyncTest, AnotherDriverStopsTheCarAndItsLeaveFreesIt) {
  GoOnline();
  car->SetDriverPresent(true);
  Body()->SetVelocity({5, 0, 5});
  fake->SeatReceived.Raise(Seat("other", "Car", true, true));
  EXPECT_TRUE(sync->RemotelyOccupied());
  EXPECT_FALSE(car->DriverPresent());
  EXPECT_EQ(Body()->velocity(), Vector3::zero());
  EXPECT_TRUE(Body()->isKinematic());
  fake->SeatReceived.Raise(Seat("other", "Car", false, false));  // not accepted: nothing
  EXPECT_TRUE(sync->RemotelyOccupied());
  fake->SeatReceived.Raise(Seat("other", "Car", false, true));
  EXPECT_FALSE(sync->RemotelyOccupied());
  EXPECT_FALSE(Body()->isKinematic());
  // The relay taking the local player's seat away ends the local driving.
  ASSERT_TRUE(sync->RequestDriverSeat(Record()));
  fake->SeatReceived.Raise(Seat("me", "Car", true, true));
  ASSERT_TRUE(sync->LocalDriving());
  fake->SeatReceived.Raise(Seat("me", "Car", false, true));
  EXPECT_FALSE(sync->LocalDriving());
}

TEST_F(NetworkVehicleSyncTest, AnUnansweredRequestIsRefusedAfterFiveSecondsAndALateGrantIsHandedBack) {
  GoOnline();
  ASSERT_TRUE(sync->RequestDriverSeat(Record()));
  // 4.9 s lies under the limit of 5.0 and 4.9 + 0.2 = 5.1 over it, so the refusal must fall
  // between the two checks. HandleSeat gives a grant to whichever request is open when it arrives,
  // which the second request below relies on.
  RunFor(4.9);
  EXPECT_TRUE(answers.empty());
  RunFor(0.2);
  EXPECT_EQ(answers, std::vector<bool>{false});
  EXPECT_FALSE(sync->SeatRequestPending());
  ASSERT_TRUE(sync->RequestDriverSeat(Record()));  // a new request can be made again
  // The relay's grant arrives now: the pending request takes it.
  fake->SeatReceived.Raise(Seat("me", "Car", true, true));
  EXPECT_EQ(answers, (std::vector<bool>{false, true}));

  // Without a second request the late grant is released at once.
  sync->ReleaseDriverSeat();
  // The driving won above has just been ended; otherwise the late grant below would be ignored as
  // one for a seat already held. Clearing after that release leaves only the next request and its
  // own release to count.
  fake->seats.clear();
  answers.clear();
  ASSERT_TRUE(sync->RequestDriverSeat(Record()));
  RunFor(5.1);
  ASSERT_EQ(answers, std::vector<bool>{false});
  fake->SeatReceived.Raise(Seat("me", "Car", true, true));
  EXPECT_FALSE(sync->LocalDriving());
  ASSERT_EQ(fake->seats.size(), 2u);
  EXPECT_FALSE(fake->seats[1].seated);  // the release
  EXPECT_EQ(answers.size(), 1u);
}

TEST_F(NetworkVehicleSyncTest, ALostConnectionOrADisabledCarAnswersFalse) {
  GoOnline();
  ASSERT_TRUE(sync->RequestDriverSeat(Record()));
  fake->connected = false;
  // Losing the connection is noticed in Update, so a frame has to run; disabling answers from
  // OnDisable, so the second refusal is there without one.
  Step();
  EXPECT_EQ(answers, std::vector<bool>{false});
  fake->connected = true;
  ASSERT_TRUE(sync->RequestDriverSeat(Record()));
  sync->SetEnabled(false);
  EXPECT_EQ(answers, (std::vector<bool>{false, false}));
}

TEST_F(NetworkVehicleSyncTest, TheDriverSendsItsPoseTenTimesASecond) {
  GoOnline();
  Step();
  sync->MarkLocalDriverActive();
  Body()->SetVelocity({3, 0, 0});
  // Poses are 0.1 s apart, so one second holds 10, or 11 when both ends fall on a send. At 3 m/s a
  // pose up to 0.1 s old is about 0.3 m behind the car, within the 0.5 m allowed below.
  RunFor(1.0);
  EXPECT_GE(fake->vehicles.size(), 10u);
  EXPECT_LE(fake->vehicles.size(), 11u);
  const NetworkVehicleSnapshot& last = fake->vehicles.back();
  EXPECT_EQ(last.vehicleId, "Car");
  EXPECT_EQ(last.driverId, "me");
  EXPECT_LT(Vector3::Distance(last.position, car->transform()->position()), 0.5f);
  EXPECT_GT(last.timestamp, 1.0e9);
  // A rate of 0 counts as 1 a second.
  fake->vehicles.clear();
  // Mathf::Max(1, 0) makes the spacing 1 s, and the first send falls due early in the span, so
  // 3.05 s give 3 or 4 poses; dividing by the raw rate would give an infinite wait.
  sync->snapshotRate = 0.0f;
  RunFor(3.05);
  EXPECT_GE(fake->vehicles.size(), 3u);
  EXPECT_LE(fake->vehicles.size(), 4u);
  // Released: no more poses.
  sync->ReleaseDriverSeat();
  fake->vehicles.clear();
  RunFor(1.0);
  EXPECT_TRUE(fake->vehicles.empty());
}

TEST_F(NetworkVehicleSyncTest, RemotePosesArePlayedBackBehindAndFarJumpsSnap) {
  GoOnline();
  Step();
  // Own-driving and foreign poses are ignored.
  fake->VehicleReceived.Raise(Pose("Truck", {1, 0, 0}));
  EXPECT_FALSE(sync->RemotelyOccupied());
  sync->MarkLocalDriverActive();
  fake->VehicleReceived.Raise(Pose("Car", {1, 0, 0}));
  EXPECT_EQ(sync->RemoteBufferedSnapshotCount(), 0);
  sync->ReleaseDriverSeat();

  // 10 m/s along x, ten poses a second.
  for (int i = 1; i <= 20; ++i) {
    fake->VehicleReceived.Raise(Pose("Car", {static_cast<float>(i), 0, 0}, 1.0 + i * 0.1));
    RunFor(0.1);
  }
  EXPECT_TRUE(sync->RemotelyOccupied());
  EXPECT_TRUE(Body()->isKinematic());
  // Twenty poses went in and 16 remain, so the buffer must drop entries instead of growing with
  // the drive.
  EXPECT_EQ(sync->RemoteBufferedSnapshotCount(), 16);
  // Played 0.1 s behind the newest arrival (about 1 m), smoothed: between the newest two poses and a little behind.
  const float x = car->transform()->position().x;
  // Smoothing alone trails a target moving at 10 m/s by about 10 / 18 = 0.56 m, so the car sits
  // short of the newest pose at 20 but must be past 18.
  EXPECT_GT(x, 18.0f);
  EXPECT_LT(x, 20.0f);
  // 18 m or more: placed there at once.
  fake->VehicleReceived.Raise(Pose("Car", {60, 0, 0}, 4.0));
  EXPECT_EQ(car->transform()->position(), Vector3(60, 0, 0));
  EXPECT_EQ(sync->RemoteBufferedSnapshotCount(), 1);
}

TEST_F(NetworkVehicleSyncTest, BrokenRecordsAreDroppedWithOneWarningAndRotationsNormalised) {
  GoOnline();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Each copy is valid but for one field, so the checks in HandleVehicle are tried one at a time;
  // four drops must still give a single warning.
  std::vector<NetworkVehicleSnapshot> broken(4, Pose("Car", {1, 0, 0}));
  broken[0].position.y = nan;
  broken[1].rotation = Quaternion(0, 0, 0, 0);
  broken[2].velocity.x = std::numeric_limits<float>::infinity();
  broken[3].timestamp = std::numeric_limits<double>::quiet_NaN();
  for (const auto& b : broken) fake->VehicleReceived.Raise(b);
  EXPECT_EQ(sync->RemoteBufferedSnapshotCount(), 0);
  EXPECT_FALSE(sync->RemotelyOccupied());
  EXPECT_EQ(log().CountContaining("ZOR Network: dropped a vehicle record for Car"), 1);
  fake->VehicleReceived.Raise(Pose("", {1, 0, 0}));  // blank id: ignored
  EXPECT_EQ(sync->RemoteBufferedSnapshotCount(), 0);

  fake->VehicleReceived.Raise(Pose("Car", {1, 0, 0}));
  // 29 m from the pose before, so the rotation is set on the transform directly and can be read
  // without smoothing in the way. (0, 2, 0, 0) has length 2 and must arrive as (0, 1, 0, 0) or its
  // negative, which is the same rotation.
  NetworkVehicleSnapshot scaled = Pose("Car", {30, 0, 0});  // a jump: placed at once
  scaled.rotation = Quaternion(0, 2, 0, 0);                 // 180 degrees about y, not of unit length
  fake->VehicleReceived.Raise(scaled);
  const Quaternion q = car->transform()->rotation();
  EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
  EXPECT_NEAR(std::fabs(q.y), 1.0f, 1e-5f);
}

TEST_F(NetworkVehicleSyncTest, TheInstallerAddsTheReplicationOnlyOnlineInAMatchScene) {
  engine::SceneManager::RegisterScene("match", [] { Zor::Testing::MakeTestCar("SceneCar", {0, 0, 0}); });
  engine::SceneManager::LoadScene("match");
  Step();
  NetworkVehicleSyncInstaller::Install();
  EXPECT_TRUE(engine::FindObjectsOfType<NetworkVehicleSync>().empty());  // offline
  Zor::Testing::GoOnline("me", "match-1");
  NetworkVehicleSyncInstaller::Install();
  NetworkVehicleSyncInstaller::Install();
  EXPECT_EQ(engine::FindObjectsOfType<NetworkVehicleSync>().size(), 1u);
  auto* sceneCar = engine::GameObject::Find("SceneCar")->GetComponent<Vehicles::SimpleVehicleController>();
  EXPECT_EQ(NetworkVehicleSyncInstaller::EnsureFor(sceneCar), sceneCar->GetComponent<NetworkVehicleSync>());
}

// ---- against the real relay ----

/// The game API and the relay over wss on 127.0.0.1 with two guests matched into one room: this application plays the
/// first (its relay transport and a car with its replication), a RelayTestPeer the second.
class NetworkVehicleSyncOnTheRelayTest : public engine::testing::EngineTest {
 protected:
  // Order matters: the harness supplies the room and tokens, the certificate file must be set
  // before the first secure connection, and the session and match must exist before EnsureFor,
  // which would otherwise add nothing.
  void SetUp() override {
    EngineTest::SetUp();
    harness = std::make_unique<Relay::Testing::RelayTestHarness>(2);
    room = harness->MatchGuests(2);
    ASSERT_EQ(room.players.size(), 2u);
    engine::TrustStore::SetCaFile(harness->CaFile());
    const auto& me = room.players[0];
    Backend::SupabaseSession::Save(me.token, "", me.userId);
    engine::GameObject::Create(std::string(Backend::MatchRoomState::ObjectName))
        ->AddComponent<Backend::MatchRoomState>()
        ->SetMatch(room.id, "solo", "eu", 2, 2);
    Zor::Testing::MakeBlock("Floor", {0, -1, 0}, {400, 2, 400});
    car = Zor::Testing::MakeTestCar("Car", {0, 0, 0});
    sync = NetworkVehicleSyncInstaller::EnsureFor(car);
    ASSERT_NE(sync, nullptr);
  }
  void TearDown() override {
    EngineTest::TearDown();
    other.reset();
    harness.reset();
  }
  void ConnectMe() {
    transport = engine::GameObject::Create("Relay")->AddComponent<CloudflareWebSocketTransport>().get();
    ASSERT_TRUE(transport->ConfigureRelayBaseUrl(harness->RelayBaseUrl()));
    transport->Connect(room.id, room.players[0].userId);
    ASSERT_TRUE(RunUntil([&] { return transport->IsConnected(); }));
    Step();  // the replication subscribes
  }
  void ConnectOther() {
    other = harness->Join(room.players[1], room.id);
    // 101 is the HTTP status by which a server agrees to switch to WebSocket; anything else means
    // the join failed.
    ASSERT_EQ(other->status(), 101) << other->error();
  }
  const std::string& OtherId() const { return room.players[1].userId; }
  void OtherSeat(bool seated) {
    NetworkSeatEvent seat;
    seat.playerId = OtherId();
    seat.vehicleId = "Car";
    seat.seated = seated;
    seat.timestamp = 1735689600.5;
    other->Send("seat", seat);
  }
  void OtherPose(float x, double timestamp) {
    NetworkVehicleSnapshot pose;
    pose.vehicleId = "Car";
    pose.driverId = OtherId();
    pose.position = {x, 0, 0};
    pose.rotation = Quaternion::identity();
    pose.velocity = {10, 0, 0};
    pose.timestamp = timestamp;
    other->Send("vehicle", pose);
  }
  /// The seat answers and changes the other player has received.
  std::vector<NetworkSeatEvent> OtherSeats() const { return other->received().Records<NetworkSeatEvent>("seat"); }
  /// The other player takes the seat, and this client sees the car as taken.
  void OtherTakesTheCar() {
    OtherSeat(true);
    ASSERT_TRUE(RunUntil([&] { return sync->RemotelyOccupied(); }));
    ASSERT_TRUE(Body()->isKinematic());
  }
  engine::Rigidbody* Body() const { return car->GetComponent<engine::Rigidbody>(); }

  std::unique_ptr<Relay::Testing::RelayTestHarness> harness;
  Relay::Testing::RelayTestHarness::MatchedRoom room;
  std::unique_ptr<Relay::Testing::RelayTestPeer> other;
  CloudflareWebSocketTransport* transport = nullptr;
  Vehicles::SimpleVehicleController* car = nullptr;
  NetworkVehicleSync* sync = nullptr;
  std::vector<bool> answers;
};

TEST_F(NetworkVehicleSyncOnTheRelayTest, TwoRequestsForOneSeatGiveOneGrant) {
  ConnectMe();
  ConnectOther();
  // Both requests are sent before either answer is awaited, so the relay decides which comes first
  // and the test must accept both outcomes.
  ASSERT_TRUE(sync->RequestDriverSeat([&](bool accepted) { answers.push_back(accepted); }));
  OtherSeat(true);
  auto otherAnswer = [&]() -> const NetworkSeatEvent* {
    // OtherSeats returns a fresh vector on each call, so the match is copied to storage that
    // outlives it before its address is handed out.
    static NetworkSeatEvent found;
    for (const auto& seat : OtherSeats()) {
      if (seat.playerId == OtherId() && seat.seated) {
        found = seat;
        return &found;
      }
    }
    return nullptr;
  };
  ASSERT_TRUE(RunUntil([&] { return answers.size() == 1 && otherAnswer() != nullptr; }));
  const bool mine = answers[0];
  EXPECT_NE(mine, otherAnswer()->accepted);  // exactly one of the two drives
  EXPECT_EQ(sync->LocalDriving(), mine);
  if (mine) {
    // The other player heard of this client's grant.
    ASSERT_TRUE(other->WaitFor([&](const Relay::Testing::RelayMessageLog&) {
      for (const auto& seat : OtherSeats())
        if (seat.playerId == room.players[0].userId && seat.accepted) return true;
      return false;
    }));
  } else {
    EXPECT_TRUE(RunUntil([&] { return sync->RemotelyOccupied(); }));
  }
}

TEST_F(NetworkVehicleSyncOnTheRelayTest, TheLosersCarFollowsTheDriverATenthOfASecondBehind) {
  ConnectMe();
  ConnectOther();
  OtherTakesTheCar();
  ASSERT_TRUE(sync->RequestDriverSeat([&](bool accepted) { answers.push_back(accepted); }));
  ASSERT_TRUE(RunUntil([&] { return !answers.empty(); }));
  EXPECT_FALSE(answers[0]);
  // The driver's poses, ten a second at 10 m/s: each is played back from 0.1 s after its arrival.
  int arrived = 0;
  // Counting arrivals lets each 0.1 s of playback start after its pose has come in, so network
  // delay doesn't eat into the position limits.
  transport->AddVehicleReceived([&](const NetworkVehicleSnapshot&) { ++arrived; });
  for (int i = 1; i <= 20; ++i) {
    OtherPose(static_cast<float>(i), 1735689601.0 + i * 0.1);
    ASSERT_TRUE(RunUntil([&] { return arrived == i; }));
    RunFor(0.1);
    // The first four poses give playback time to settle. From then on the car may be up to 2.5 m
    // behind pose i and 0.5 m ahead: for i = 10, between 7.5 and 10.5.
    if (i >= 5) {
      const float x = car->transform()->position().x;
      EXPECT_GT(x, static_cast<float>(i) - 2.5f) << "pose " << i;
      EXPECT_LT(x, static_cast<float>(i) + 0.5f) << "pose " << i;
    }
  }
  EXPECT_TRUE(Body()->isKinematic());
  EXPECT_FALSE(sync->LocalDriving());
}

TEST_F(NetworkVehicleSyncOnTheRelayTest, AJoinerSeesAHeldCarAsTaken) {
  ConnectOther();
  OtherSeat(true);
  // The grant must be confirmed before this client connects, so that it can learn of the seat only
  // from what the relay tells a newcomer.
  ASSERT_TRUE(other->WaitFor([&](const Relay::Testing::RelayMessageLog&) { return !OtherSeats().empty(); }));
  ASSERT_TRUE(OtherSeats()[0].accepted);
  ConnectMe();
  ASSERT_TRUE(RunUntil([&] { return sync->RemotelyOccupied(); }));
  // The local player cannot get in.
  auto* input = Zor::Testing::MakeTestDriver({0, 0, 3});
  Step();
  EXPECT_FALSE(input->HasVehicleInRange());
  input->ToggleVehicleInteraction();
  EXPECT_FALSE(input->EnterPending());
  EXPECT_FALSE(input->IsDriving());
}

TEST_F(NetworkVehicleSyncOnTheRelayTest, AReleaseFreesTheCarForTheNextDriver) {
  ConnectMe();
  ConnectOther();
  OtherTakesTheCar();
  OtherSeat(false);
  ASSERT_TRUE(RunUntil([&] { return !sync->RemotelyOccupied(); }));
  EXPECT_FALSE(Body()->isKinematic());
  ASSERT_TRUE(sync->RequestDriverSeat([&](bool accepted) { answers.push_back(accepted); }));
  ASSERT_TRUE(RunUntil([&] { return !answers.empty(); }));
  EXPECT_TRUE(answers[0]);
  EXPECT_TRUE(sync->LocalDriving());
}

TEST_F(NetworkVehicleSyncOnTheRelayTest, TheDriversLossFreesTheCarOnceTheRelayDropsThePlayer) {
  using engine::testing::WaitOnWallClock;
  ConnectMe();
  ConnectOther();
  OtherTakesTheCar();
  const auto relayRoom = harness->relay().Room(room.id);
  ASSERT_NE(relayRoom, nullptr);
  other->Close();
  // Waits until the relay has no heard time for the closed peer, so the clock isn't advanced while
  // it still counts as connected.
  ASSERT_TRUE(WaitOnWallClock([&] { return !relayRoom->HeardAtMs(OtherId()).has_value(); }));
  // The relay keeps a lost player 20 s (its clock). This client keeps talking meanwhile (a snapshot a second), so the
  // relay hears it and keeps it.
  const std::string& me = room.players[0].userId;
  NetworkPlayerSnapshot alive;
  alive.playerId = me;
  alive.matchId = room.id;
  alive.alive = true;
  // 19 steps of 1 s stay under the 20 s, so the seat must still be held; the further 1.5 s make
  // 20.5 and push it over.
  for (int second = 0; second < 19; ++second) {
    harness->clock().AdvanceMs(1'000);
    transport->SendSnapshot(alive);
    Step();
    // Each snapshot must be heard before the clock moves again, or this client could fall behind
    // and be dropped along with the other.
    ASSERT_TRUE(WaitOnWallClock([&] { return relayRoom->HeardAtMs(me) == harness->clock().NowMs(); })) << second;
  }
  EXPECT_TRUE(sync->RemotelyOccupied());
  harness->clock().AdvanceMs(1'500);
  ASSERT_TRUE(RunUntil([&] { return !sync->RemotelyOccupied(); }));
  EXPECT_FALSE(Body()->isKinematic());
  EXPECT_TRUE(transport->IsConnected());
}

}  // namespace
}  // namespace Zor::Networking
