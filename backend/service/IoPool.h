#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace Zor::Backend::Service {

// The io threads ("zor-io"): a fixed number of threads, each running its own io_context, so that everything a
// connection does (reads, writes, timers, the replies posted back from the store pool) runs on one thread, in
// order, with no lock between connections. Connections are spread over the threads in turn.
class IoPool {
public:
    explicit IoPool(int threads);
    ~IoPool();
    IoPool(const IoPool&) = delete;
    IoPool& operator=(const IoPool&) = delete;

    // The io_context of the next thread in turn, for a new connection. Thread-safe.
    boost::asio::io_context& Next();
    // The first thread's io_context (acceptors live there).
    boost::asio::io_context& First() { return *contexts_.front(); }
    // Starts the threads; once.
    void Start();
    // Stops every io_context (pending handlers stay queued, never run) and joins the threads; idempotent.
    void Stop();
    int Threads() const { return static_cast<int>(contexts_.size()); }

private:
    using Guard = boost::asio::executor_work_guard<boost::asio::io_context::executor_type>;

    std::vector<std::unique_ptr<boost::asio::io_context>> contexts_;
    std::vector<Guard> guards_;
    std::vector<std::thread> threads_;
    std::atomic<std::size_t> next_{0};
};

} // namespace Zor::Backend::Service
