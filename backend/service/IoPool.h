#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace Zor::Backend::Service {

// The io threads ("zor-io"): a fixed number of threads, each running its own io_context, so that everything a
// connection does (reads, writes, timers, the replies posted back from the store pool) runs on one thread, in
// order, with no lock between connections. Connections are spread over the threads in turn (a server may move one
// to a thread of its choosing later, see HttpStream::MoveTo). A thread with
// nothing to run keeps polling for `spin` (yielding between polls) before it blocks: a reply posted back from the
// store pool, or the next request, usually comes within that window and is then served without a wake-up. A
// thread whose polls keep finding nothing (many quiet connections, as the relay's) blocks at once instead
// (IdleSpin), trying a poll now and then.
class IoPool {
public:
    explicit IoPool(int threads, std::chrono::microseconds spin = std::chrono::microseconds(100));
    ~IoPool();
    IoPool(const IoPool&) = delete;
    IoPool& operator=(const IoPool&) = delete;

    // The io_context of the next thread in turn, for a new connection. Thread-safe.
    boost::asio::io_context& Next();
    // The first thread's io_context (acceptors live there).
    boost::asio::io_context& First() { return *contexts_.front(); }
    // The io_context of thread `index` (0 to Threads() - 1).
    boost::asio::io_context& At(int index) { return *contexts_.at(static_cast<std::size_t>(index)); }
    // Starts the threads; once.
    void Start();
    // Stops every io_context (pending handlers stay queued, never run) and joins the threads; idempotent.
    void Stop();
    int Threads() const { return static_cast<int>(contexts_.size()); }

private:
    void Run(boost::asio::io_context& io) const;

    using Guard = boost::asio::executor_work_guard<boost::asio::io_context::executor_type>;

    const std::chrono::microseconds spin_;
    std::vector<std::unique_ptr<boost::asio::io_context>> contexts_;
    std::vector<Guard> guards_;
    std::vector<std::thread> threads_;
    std::atomic<std::size_t> next_{0};
};

} // namespace Zor::Backend::Service
