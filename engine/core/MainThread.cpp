/*
 * Keeps one process-wide queue behind a mutex: any thread pushes a function and wakes the waiters,
 * and Drain takes the whole queue and runs it on the calling thread. A separate atomic counter
 * tracks work under way elsewhere.
 */
#include "engine/core/MainThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "engine/core/Log.h"

namespace engine {
namespace {
struct Queue {
  std::mutex mutex;
  std::deque<std::function<void()>> items;
  // The thread that first reaches Q() counts as main until MainThreadSetCurrentAsMain names
  // another.
  std::thread::id mainId = std::this_thread::get_id();
  std::condition_variable cv;
  std::atomic<int> external{0};
};
Queue& Q() {
  static Queue q;
  return q;
}
}  // namespace

void MainThread::Post(std::function<void()> work) {
  auto& q = Q();
  {
    std::lock_guard lock(q.mutex);
    q.items.push_back(std::move(work));
  }
  q.cv.notify_all();
}

void MainThread::BeginExternalWork() { Q().external.fetch_add(1); }
void MainThread::EndExternalWork() { Q().external.fetch_sub(1); }
int MainThread::ExternalWork() { return Q().external.load(); }

void MainThread::WaitForPost(double seconds) {
  auto& q = Q();
  std::unique_lock lock(q.mutex);
  if (!q.items.empty()) return;
  q.cv.wait_for(lock, std::chrono::duration<double>(seconds));
}

bool MainThread::IsMainThread() { return std::this_thread::get_id() == Q().mainId; }

void MainThreadSetCurrentAsMain() {
  auto& q = Q();
  std::lock_guard lock(q.mutex);
  q.mainId = std::this_thread::get_id();
  // Work still queued is dropped without being run.
  q.items.clear();
}

void MainThread::Drain() {
  auto& q = Q();
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(q.mutex);
    // Swapping under the lock lets items run unlocked, so work may itself call Post; what it posts
    // waits for the next Drain.
    batch.swap(q.items);
  }
  for (auto& w : batch) {
    try {
      w();
    } catch (...) {
      Log::CurrentException("main-thread work");
    }
  }
}

std::size_t MainThread::Pending() {
  auto& q = Q();
  std::lock_guard lock(q.mutex);
  return q.items.size();
}

}  // namespace engine
