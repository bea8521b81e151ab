/*
 * Runs posted jobs on a fixed set of threads that share one queue under a mutex. The atomic count
 * beside it only tells spinning threads when to look; whether there is work is decided under the
 * lock. Join raises a flag, lets the workers empty the queue and then collects them.
 */
#include "backend/service/StorePool.h"

#include <pthread.h>

#include <algorithm>

namespace Zor::Backend::Service {

StorePool::StorePool(int threads, std::chrono::microseconds spin) : spin_(spin)
{
    for (int i = 0; i < std::max(threads, 1); ++i) {
        threads_.emplace_back([this] { Work(); });
    }
}

StorePool::~StorePool() { Join(); }

void StorePool::Post(Job job)
{
    bool wake = false;
    {
        const std::lock_guard lock(mutex_);
        if (joining_ && threads_.empty()) {
            return;
        }
        jobs_.push_back(std::move(job));
        queued_.fetch_add(1, std::memory_order_release);
        // With no sleeper the wake-up can be skipped: a thread about to sleep tests the queue
        // under the lock first.
        wake = sleeping_ > 0;
    }
    if (wake) {
        ready_.notify_one();
    }
}

void StorePool::Work()
{
    pthread_setname_np(pthread_self(), "zor-store");
    for (;;) {
        // Watch the queue for a while before taking the lock to sleep on it.
        const auto until = std::chrono::steady_clock::now() + spin_;
        while (queued_.load(std::memory_order_acquire) == 0 && std::chrono::steady_clock::now() < until) {
            std::this_thread::yield();
        }
        Job job;
        {
            std::unique_lock lock(mutex_);
            ++sleeping_;
            ready_.wait(lock, [this] { return !jobs_.empty() || joining_; });
            --sleeping_;
            // An empty queue here means joining_ is set, so a thread ends only once no job is
            // queued.
            if (jobs_.empty()) {
                return;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
            queued_.fetch_sub(1, std::memory_order_relaxed);
        }
        job();
    }
}

void StorePool::Join()
{
    {
        const std::lock_guard lock(mutex_);
        joining_ = true;
    }
    ready_.notify_all();
    for (auto& thread : threads_) {
        if (thread.joinable()) {
            thread.join();
        }
    }
    const std::lock_guard lock(mutex_);
    threads_.clear();
}

} // namespace Zor::Backend::Service
