#pragma once

// Runs the ready handlers of io_contexts in turn on the calling thread, for tests that drive both ends of a
// connection by hand.

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <functional>
#include <initializer_list>

namespace Zor::Backend::Service::Testing {

// Polls `contexts` in turn until `done` holds (false if it does not within 10 s: on a loaded machine the loopback
// may take a while to hand the peer's bytes over).
inline bool DriveContexts(std::initializer_list<boost::asio::io_context*> contexts, const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        for (auto* io : contexts) {
            io->restart();
            io->poll();
        }
        if (done()) {
            return true;
        }
    }
    return false;
}

} // namespace Zor::Backend::Service::Testing
