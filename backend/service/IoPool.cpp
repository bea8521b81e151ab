#include "backend/service/IoPool.h"

#include <pthread.h>

#include <algorithm>

namespace Zor::Backend::Service {

IoPool::IoPool(int threads)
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
        guards_.push_back(boost::asio::make_work_guard(*context));
        threads_.emplace_back([&io = *context] {
            pthread_setname_np(pthread_self(), "zor-io");
            io.run();
        });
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
