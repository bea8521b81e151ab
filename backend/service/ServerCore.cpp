/*
 * Runs a set of listeners on shared io threads and one store pool. Both flags are plain bools, so
 * Start, Stop and AddHttpListener must not overlap between threads. Stop needs the io threads
 * running while it waits for connections to close.
 */
#include "backend/service/ServerCore.h"


namespace Zor::Backend::Service {

ServerCore::ServerCore(Options options)
    : options_(options), io_(options.ioThreads), store_(options.storeThreads)
{
}

ServerCore::~ServerCore() { Stop(); }

HttpListener& ServerCore::AddHttpListener(HttpListener::Options options, HttpRouter router,
                                          HttpListener::LogSink log)
{
    auto listener = std::make_shared<HttpListener>(io_, store_, std::move(options), std::move(router), std::move(log));
    listeners_.push_back(listener);
    if (started_) {
        listener->Start();
    }
    return *listener;
}

void ServerCore::Start()
{
    if (started_) {
        return;
    }
    started_ = true;
    for (const auto& listener : listeners_) {
        listener->Start();
    }
    io_.Start();
}

void ServerCore::Stop()
{
    if (stopped_) {
        return;
    }
    stopped_ = true;
    if (started_) {
        for (const auto& listener : listeners_) {
            listener->Stop();
        }
        // One deadline covers every listener: with the default grace, two listeners wait about 5
        // seconds together, not 10.
        const auto deadline = std::chrono::steady_clock::now() + options_.stopGrace;
        for (const auto& listener : listeners_) {
            listener->WaitClosed(deadline);
        }
        io_.Stop();
    }
    store_.Join();
}

} // namespace Zor::Backend::Service
