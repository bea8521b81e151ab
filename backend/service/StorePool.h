#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Zor::Backend::Service {

// The threads ("zor-store") that run store work (SQLite queries and the route handlers around them) so that no
// io thread waits on a query. Jobs start in the order posted, several at once. A thread that runs out of jobs
// keeps watching the queue for `spin` before it sleeps: store jobs are short, and a job posted in that window
// starts at once instead of first waking a sleeping thread.
class StorePool {
public:
    using Job = std::function<void()>;

    explicit StorePool(int threads, std::chrono::microseconds spin = std::chrono::microseconds(100));
    ~StorePool();
    StorePool(const StorePool&) = delete;
    StorePool& operator=(const StorePool&) = delete;

    // Runs `job` on a pool thread. Thread-safe; a job posted after Join is dropped.
    void Post(Job job);
    // Lets the queued and running jobs finish, then ends the threads; idempotent.
    void Join();
    int Threads() const { return static_cast<int>(threads_.size()); }

private:
    void Work();

    const std::chrono::microseconds spin_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Job> jobs_;
    // Jobs queued, read without the lock by threads watching for work.
    std::atomic<std::size_t> queued_{0};
    int sleeping_ = 0;
    bool joining_ = false;
    std::vector<std::thread> threads_;
};

} // namespace Zor::Backend::Service
