#include "backend/service/StorePool.h"

#include <pthread.h>

#include <algorithm>

namespace Zor::Backend::Service {

StorePool::StorePool(int threads, std::chrono::microseconds spin)
    : spin_(spin), jobs_(std::max(threads, 1)), work_(jobs_.get_executor())
{
    for (int i = 0; i < std::max(threads, 1); ++i) {
        threads_.emplace_back([this] { Work(); });
    }
}

StorePool::~StorePool() { Join(); }

void StorePool::Work()
{
    pthread_setname_np(pthread_self(), "zor-store");
    while (!jobs_.stopped()) {
        if (jobs_.poll_one() > 0) {
            continue;
        }
        // Out of jobs: look again for a while (yielding to other threads) before sleeping until the next one.
        const auto until = std::chrono::steady_clock::now() + spin_;
        bool ran = false;
        while (!ran && std::chrono::steady_clock::now() < until && !jobs_.stopped()) {
            std::this_thread::yield();
            ran = jobs_.poll_one() > 0;
        }
        if (!ran) {
            jobs_.run_one();
        }
    }
}

void StorePool::Join()
{
    work_.reset();
    for (auto& thread : threads_) {
        if (thread.joinable()) {
            thread.join();
        }
    }
}

} // namespace Zor::Backend::Service
