// zor-server: the game API service (and, with --relay-port, the match relay; with --voice-port, the voice
// forwarding service).
#include "backend/service/CommandLine.h"
#include "backend/service/GameApiHost.h"
#include "backend/service/RelayServer.h"
#include "backend/service/SystemClock.h"

#include <fmt/format.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <mutex>
#include <pthread.h>

int main(int argc, char** argv)
{
    using namespace Zor::Backend::Service;

    const std::vector<std::string> args(argv + 1, argv + argc);
    CommandLine::Result parsed = CommandLine::Parse(args);
    if (!parsed.options) {
        if (!parsed.error.empty()) {
            std::fprintf(stderr, "zor-server: %s\n", parsed.error.c_str());
        }
        // No options with an empty error is a plain request for the usage text: stdout and exit
        // code 0. With an error the text goes to stderr and the code is 2, apart from the 1 of a
        // failed run.
        std::fputs(CommandLine::Usage().c_str(), parsed.error.empty() ? stdout : stderr);
        return parsed.error.empty() ? 0 : 2;
    }

    // Signals are taken by sigwait below, on this thread only.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Must come before the host is built: new threads inherit this mask. A thread without it could
    // take SIGINT itself, and the default action would end the process without Stop.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // A write to a connection the peer has closed then fails with an error instead of killing the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    std::mutex logMutex;
    // Holds logMutex by reference, so both are declared outside the try block and outlive the host
    // that logs through them.
    const auto log = [&logMutex](const std::string& line) {
        const std::lock_guard lock(logMutex);
        std::fprintf(stderr, "zor-server: %s\n", line.c_str());
    };

    SystemClock clock;
    HostOptions options = std::move(*parsed.options);
    options.service.runtimeLoadedAtMs = clock.NowMs();
    try {
        GameApiHost host(options, clock, log);
        const int port = host.Start();
        std::printf("zor-server: serving %s://%s:%d/api/v1 (database %s)\n",
                    options.server.tlsCertPath.empty() ? "http" : "https", options.server.listenAddress.c_str(), port,
                    host.DatabasePath().c_str());
        if (host.Hosted()) {
            std::printf("zor-server: hosted mode on: /auth/v1, /rest/v1 and /functions/v1 on the same port\n");
        }
        if (RelayServer* relay = host.Relay()) {
            std::printf("zor-server: relay %s\n", relay->Url().c_str());
        }
        if (host.VoicePort() >= 0) {
            std::printf("zor-server: serving voice on https://%s:%d\n", options.server.listenAddress.c_str(),
                        host.VoicePort());
        }
        // Redirected output is fully buffered; without the flush these lines would stay unseen
        // while sigwait blocks.
        std::fflush(stdout);
        int received = 0;
        // A signal that arrived during start-up is still pending and is taken here at once.
        sigwait(&signals, &received);
        log(fmt::format("stopping on signal {}", received));
        host.Stop();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "zor-server: %s\n", failure.what());
        return 1;
    }
    return 0;
}
