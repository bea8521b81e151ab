#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

namespace Zor::Backend::Service {

// The threads ("zor-store") that run store work (SQLite queries and the route handlers around them) so that no
// io thread waits on a query. Jobs start in the order posted, several at once. A thread that runs out of jobs
// keeps looking for `spin` before it sleeps: store jobs are short, and a job posted in that window starts at once
// instead of first waking a sleeping thread.
class StorePool {
public:
    using Executor = boost::asio::io_context::executor_type;

    explicit StorePool(int threads, std::chrono::microseconds spin = std::chrono::microseconds(200));
    ~StorePool();
    StorePool(const StorePool&) = delete;
    StorePool& operator=(const StorePool&) = delete;

    // The executor to post or spawn store work on (boost::asio::post, co_spawn).
    Executor GetExecutor() { return jobs_.get_executor(); }
    // Lets the queued and running jobs finish, then ends the threads; idempotent. Later jobs never run.
    void Join();
    int Threads() const { return static_cast<int>(threads_.size()); }

private:
    void Work();

    const std::chrono::microseconds spin_;
    boost::asio::io_context jobs_;
    std::optional<boost::asio::executor_work_guard<Executor>> work_;
    std::vector<std::thread> threads_;
};

} // namespace Zor::Backend::Service
