/*
 * Runs one io_context per thread, each in a loop that polls first and blocks only when nothing
 * turns up. Start adds a work guard and a thread for each context the constructor made; Stop drops
 * the guards, stops the contexts and joins. Since threads_ is not emptied, a Start after Stop does
 * nothing.
 */
#include "backend/service/IoPool.h"

#include "backend/service/IdleSpin.h"

#include <pthread.h>

#include <algorithm>

namespace Zor::Backend::Service {

IoPool::IoPool(int threads, std::chrono::microseconds spin) : spin_(spin)
{
    for (int i = 0; i < std::max(threads, 1); ++i) {
        contexts_.push_back(std::make_unique<boost::asio::io_context>(1));
    }
}

IoPool::~IoPool() { Stop(); }

boost::asio::io_context& IoPool::Next() { return *contexts_[next_++ % contexts_.size()]; }

void IoPool::Start()
{
    if (!threads_.empty()) {
        return;
    }
    for (auto& context : contexts_) {
        // Without the guard a context that runs out of handlers would count as stopped, and Run
        // would end.
        guards_.push_back(boost::asio::make_work_guard(*context));
        threads_.emplace_back([this, &io = *context] { Run(io); });
    }
}

void IoPool::Run(boost::asio::io_context& io) const
{
    pthread_setname_np(pthread_self(), "zor-io");
    IdleSpin idle;
    while (!io.stopped()) {
        if (io.poll_one() > 0) {
            continue;
        }
        bool ran = false;
        if (spin_.count() > 0 && idle.ShouldPoll()) {
            const auto until = std::chrono::steady_clock::now() + spin_;
            while (!ran && std::chrono::steady_clock::now() < until && !io.stopped()) {
                std::this_thread::yield();
                ran = io.poll_one() > 0;
            }
            idle.Record(ran);
        }
        if (!ran) {
            // Blocks until a handler has run or Stop is called.
            io.run_one();
        }
    }
}

void IoPool::Stop()
{
    guards_.clear();
    for (auto& context : contexts_) {
        context->stop();
    }
    for (auto& thread : threads_) {
        if (thread.joinable()) {
            thread.join();
        }
    }
}

} // namespace Zor::Backend::Service
