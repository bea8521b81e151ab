/*
 * Checks Event's subscription rules with handlers that add, remove, destroy or throw while a raise
 * runs. Raise walks a copy of the entry list but reads each shared entry's removed flag and owner
 * just before calling it. Listener supplies an owner whose lifetime the event can follow.
 */
#include "engine/core/Event.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

class Listener : public Behaviour {
  ZOR_COMPONENT(Listener)
 public:
  int calls = 0;
  void OnFired(int) { ++calls; }
};

class EventTest : public testing::EngineTest {};

TEST_F(EventTest, RemoveThenAddByIdentityIsIdempotent) {
  Event<int> ev;
  auto l = GameObject::Create("l")->AddComponent<Listener>();
  for (int i = 0; i < 3; ++i) {
    ev.Remove(l.get(), &Listener::OnFired);
    // Without the Remove, three passes would leave three entries and one raise would count 3.
    ev.Add(l.get(), &Listener::OnFired);
  }
  ev.Raise(1);
  EXPECT_EQ(l->calls, 1);
  ev.Remove(l.get(), &Listener::OnFired);
  ev.Remove(l.get(), &Listener::OnFired);  // absent: no-op
  ev.Raise(1);
  EXPECT_EQ(l->calls, 1);
}

TEST_F(EventTest, HandlerAddedDuringRaiseRunsFromTheNextRaise) {
  Event<> ev;
  int late = 0;
  bool added = false;
  ev.Add([&] {
    if (!added) {
      added = true;
      ev.Add([&] { ++late; });
    }
  });
  ev.Raise();
  EXPECT_EQ(late, 0);
  ev.Raise();
  EXPECT_EQ(late, 1);
}

TEST_F(EventTest, HandlerRemovedDuringRaiseIsNotCalledEvenInThatRaise) {
  Event<> ev;
  int second = 0;
  EventToken t2 = 0;
  // Captured by reference, because t2 gets its token only from the next Add.
  ev.Add([&] { ev.Remove(t2); });
  t2 = ev.Add([&] { ++second; });
  ev.Raise();
  EXPECT_EQ(second, 0);
}

TEST_F(EventTest, HandlerBoundToObjectDestroyedDuringRaiseIsSkipped) {
  Event<int> ev;
  auto victim = GameObject::Create("v")->AddComponent<Listener>();
  Listener* raw = victim.get();
  // Ends both later entries, one bound by member and one by owner alone.
  ev.Add([&](int) { Destroy(raw->gameObject()); });
  ev.Add(raw, &Listener::OnFired);
  int ownerCalls = 0;
  ev.Add(raw, [&](int) { ++ownerCalls; });
  ev.Raise(0);
  // Reading raw relies on Destroy not freeing the object at once.
  EXPECT_EQ(raw->calls, 0);
  EXPECT_EQ(ownerCalls, 0);
}

TEST_F(EventTest, ThrowingHandlerIsLoggedAndTheRestRun) {
  Event<> ev;
  int after = 0;
  ev.Add([] { throw std::runtime_error("handler failed"); });
  ev.Add([&] { ++after; });
  ev.Raise();
  EXPECT_EQ(after, 1);
  EXPECT_TRUE(log().Contains("handler failed", LogType::Exception));
}

}  // namespace
}  // namespace engine
