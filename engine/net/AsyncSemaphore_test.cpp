/*
 * Runs waiters as coroutines on game objects and steps frames to see who gets a permit and when.
 * Each user waits, appends its id to a vector shared by the test, holds the permit for some frames
 * and then releases it, so the vector records the order of grants. Users reach the semaphore and
 * the vector through raw pointers to locals of the test, so both must be set before the routine
 * starts. The last test covers repeated locking of a ReentrantMutex by its owner.
 */
#include "engine/net/AsyncSemaphore.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/net/ReentrantMutex.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

class SemaphoreUser : public Behaviour {
  ZOR_COMPONENT(SemaphoreUser)
 public:
  AsyncSemaphore* semaphore = nullptr;
  std::vector<int>* order = nullptr;
  int id = 0;
  CancellationTokenSource cancel;
  bool holding = false;
  bool canceled = false;
  // A cancelled wait returns without calling Release because it never took a permit; a Release
  // there would add one too many.
  Routine Use(int holdFrames) {
    try {
      co_await semaphore->WaitAsync(cancel.Token());
    } catch (const OperationCanceled&) {
      canceled = true;
      co_return;
    }
    holding = true;
    order->push_back(id);
    for (int i = 0; i < holdFrames; ++i) co_await NextFrame();
    holding = false;
    semaphore->Release();
  }
};

class AsyncSemaphoreTest : public engine::testing::EngineTest {
 protected:
  SemaphoreUser* AddUser(GameObject* go, AsyncSemaphore& s, std::vector<int>& order, int id) {
    SemaphoreUser* u = go->AddComponent<SemaphoreUser>();
    u->semaphore = &s;
    u->order = &order;
    u->id = id;
    return u;
  }
};

TEST_F(AsyncSemaphoreTest, GrantsOneAtATimeFirstComeFirstServed) {
  AsyncSemaphore semaphore(1, 1);
  std::vector<int> order;
  auto* go = GameObject::Create("users");
  std::vector<SemaphoreUser*> users;
  for (int id = 1; id <= 4; ++id) users.push_back(AddUser(go, semaphore, order, id));
  for (auto* u : users) u->StartCoroutine(u->Use(3));
  EXPECT_EQ(order, std::vector<int>{1});  // the first took the free permit at once
  EXPECT_EQ(semaphore.waitingCount(), 3);
  // Four users holding for three frames need 12 frames plus the handovers, so 40 leaves room to
  // spare.
  for (int frame = 0; frame < 40; ++frame) {
    int holders = 0;
    for (auto* u : users) holders += u->holding ? 1 : 0;
    ASSERT_LE(holders, 1);
    Step();
  }
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(semaphore.currentCount(), 1);
  EXPECT_FALSE(semaphore.Release());  // beyond the maximum
  EXPECT_TRUE(log().Contains("release beyond the maximum", LogType::Error));
}

TEST_F(AsyncSemaphoreTest, CanceledAndDestroyedWaitersGiveUpTheirPlace) {
  AsyncSemaphore semaphore(1, 1);
  std::vector<int> order;
  auto* holderObject = GameObject::Create("holder");
  auto* doomedObject = GameObject::Create("doomed");
  auto* holder = AddUser(holderObject, semaphore, order, 1);
  auto* doomed = AddUser(doomedObject, semaphore, order, 2);
  auto* canceled = AddUser(holderObject, semaphore, order, 3);
  auto* last = AddUser(holderObject, semaphore, order, 4);
  holder->StartCoroutine(holder->Use(5));
  doomed->StartCoroutine(doomed->Use(1));
  canceled->StartCoroutine(canceled->Use(1));
  last->StartCoroutine(last->Use(1));
  // User 1 still holds the permit here, so 2 and 3 drop out while queued and 4 is next in line.
  canceled->cancel.Cancel();
  Destroy(doomedObject);
  RunFor(0.5);
  EXPECT_TRUE(canceled->canceled);
  EXPECT_EQ(order, (std::vector<int>{1, 4}));
  EXPECT_EQ(semaphore.currentCount(), 1);
  EXPECT_TRUE(semaphore.TryWait());
  EXPECT_FALSE(semaphore.TryWait());
}

TEST_F(AsyncSemaphoreTest, PermitGrantedToAWaiterDestroyedBeforeResumingIsReturned) {
  // With no permit at the start the waiter has to queue, and Release then marks its ticket granted
  // while the count stays 0.
  AsyncSemaphore semaphore(0, 1);
  std::vector<int> order;
  auto* go = GameObject::Create("waiter");
  auto* waiter = AddUser(go, semaphore, order, 1);
  waiter->StartCoroutine(waiter->Use(1));
  EXPECT_TRUE(semaphore.Release());  // granted; the waiter would resume next frame
  Destroy(go);
  RunFor(0.1);
  EXPECT_TRUE(order.empty());
  // The ticket was granted but not consumed, so its destructor finds no other waiter and raises
  // the count from 0 to 1.
  EXPECT_EQ(semaphore.currentCount(), 1);
}

TEST(ReentrantMutexTest, OwnerMayLockAgain) {
  ReentrantMutex mutex;
  std::lock_guard outer(mutex);
  std::lock_guard inner(mutex);
  EXPECT_TRUE(mutex.try_lock());
  mutex.unlock();
}

}  // namespace
}  // namespace engine
