#include "backend/service/StorePool.h"

#include <pthread.h>

#include <algorithm>

namespace Zor::Backend::Service {

StorePool::StorePool(int threads) : jobs_(std::max(threads, 1)), work_(jobs_.get_executor())
{
    for (int i = 0; i < std::max(threads, 1); ++i) {
        threads_.emplace_back([this] {
            pthread_setname_np(pthread_self(), "zor-store");
            jobs_.run();
        });
    }
}

StorePool::~StorePool() { Join(); }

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
