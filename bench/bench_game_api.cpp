// Load on the game API over loopback: 50 concurrent clients, each signed in once, looping "/me" + "/presence"
// on keep-alive connections; then guest sign-ins on their own. ZOR_BENCH_SECONDS sets the duration of the
// main phase (default 10); the sign-in phase runs a fifth of it (at least 1 s).
#include "backend/service/Crypto.h"
#include "backend/service/GameApiHost.h"
#include "backend/service/SystemClock.h"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

using namespace Zor::Backend::Service;
using Steady = std::chrono::steady_clock;

constexpr int kClients = 50;

double BenchSeconds()
{
    const char* text = std::getenv("ZOR_BENCH_SECONDS");
    const double seconds = text ? std::atof(text) : 10.0;
    return seconds > 0 ? seconds : 10.0;
}

std::string GuestBody()
{
    return nlohmann::json{{"device_id", Crypto::RandomHex(16)},
                          {"device_secret", Crypto::RandomHex(32)},
                          {"username", "QAMbench"},
                          {"display_name", "Bench"}}
        .dump();
}

struct ClientResult {
    std::vector<double> latenciesMs;
    std::int64_t errors = 0;
};

void BM_GameApiLoad(benchmark::State& state)
{
    const double seconds = BenchSeconds();
    const auto dir = std::filesystem::temp_directory_path() / ("zor-bench-" + Crypto::RandomHex(6));
    SystemClock clock;
    HostOptions options;
    options.dataDir = dir.string();
    options.server.port = 0;
    options.server.threads = 128;
    std::atomic<std::int64_t> logLines{0};

    for (auto _ : state) {
        GameApiHost host(options, clock, [&logLines](const std::string&) { ++logLines; });
        const int port = host.Start();

        // Main phase: each client signs in once, then loops "/me" + "/presence".
        std::vector<ClientResult> results(kClients);
        std::atomic<int> ready{0};
        std::atomic<bool> go{false};
        Steady::time_point end{};
        std::vector<std::thread> clients;
        for (int i = 0; i < kClients; ++i) {
            clients.emplace_back([&, i] {
                httplib::Client client("127.0.0.1", port);
                client.set_keep_alive(true);
                client.set_tcp_nodelay(true);
                ClientResult& result = results[static_cast<std::size_t>(i)];
                const auto t0 = Steady::now();
                const auto signIn = client.Post("/api/v1/auth/guest", GuestBody(), "application/json");
                const double tookMs = std::chrono::duration<double, std::milli>(Steady::now() - t0).count();
                std::string token;
                if (signIn && signIn->status == 200) {
                    token = nlohmann::json::parse(signIn->body)["token"];
                } else {
                    fmt::print(stderr, "sign-in failed after {:.0f} ms: {}\n", tookMs,
                               signIn ? fmt::format("status {} {}", signIn->status, signIn->body)
                                      : httplib::to_string(signIn.error()));
                }
                const httplib::Headers headers = {{"Authorization", "Bearer " + token}};
                ++ready;
                while (!go) {
                    std::this_thread::yield();
                }
                result.latenciesMs.reserve(200'000);
                bool presence = false;
                while (Steady::now() < end) {
                    const auto start = Steady::now();
                    const auto reply = presence ? client.Post("/api/v1/presence", headers, R"({"state":"lobby"})",
                                                              "application/json")
                                                : client.Get("/api/v1/me", headers);
                    const std::chrono::duration<double, std::milli> took = Steady::now() - start;
                    result.latenciesMs.push_back(took.count());
                    if (!reply || reply->status != 200) {
                        if (result.errors++ == 0) {
                            fmt::print(stderr, "first failure: {}\n",
                                       reply ? fmt::format("status {} {}", reply->status, reply->body)
                                             : httplib::to_string(reply.error()));
                        }
                    }
                    presence = !presence;
                }
            });
        }
        while (ready < kClients) {
            std::this_thread::yield();
        }
        const auto begin = Steady::now();
        end = begin + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(seconds));
        go = true;
        for (auto& t : clients) {
            t.join();
        }
        const double elapsed = std::chrono::duration<double>(Steady::now() - begin).count();

        std::vector<double> all;
        std::int64_t errors = 0;
        for (const auto& r : results) {
            all.insert(all.end(), r.latenciesMs.begin(), r.latenciesMs.end());
            errors += r.errors;
        }
        std::sort(all.begin(), all.end());
        const auto percentile = [&all](double p) {
            return all.empty() ? 0.0 : all[std::min(all.size() - 1, static_cast<std::size_t>(p * all.size()))];
        };

        // Sign-in phase: every request creates a new guest account and token.
        const double signInSeconds = std::max(1.0, seconds / 5);
        std::atomic<std::int64_t> signIns{0};
        std::atomic<std::int64_t> signInErrors{0};
        const auto signInEnd =
            Steady::now() + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(signInSeconds));
        clients.clear();
        const auto signInBegin = Steady::now();
        for (int i = 0; i < kClients; ++i) {
            clients.emplace_back([&] {
                httplib::Client client("127.0.0.1", port);
                client.set_keep_alive(true);
                client.set_tcp_nodelay(true);
                while (Steady::now() < signInEnd) {
                    const auto reply = client.Post("/api/v1/auth/guest", GuestBody(), "application/json");
                    ++(reply && reply->status == 200 ? signIns : signInErrors);
                }
            });
        }
        for (auto& t : clients) {
            t.join();
        }
        const double signInElapsed = std::chrono::duration<double>(Steady::now() - signInBegin).count();
        host.Stop();

        state.counters["req_per_s"] = static_cast<double>(all.size()) / elapsed;
        state.counters["p50_ms"] = percentile(0.50);
        state.counters["p99_ms"] = percentile(0.99);
        state.counters["errors"] = static_cast<double>(errors + signInErrors);
        state.counters["signins_per_s"] = static_cast<double>(signIns) / signInElapsed;
        fmt::print("game api: {} clients, {:.1f} s: {} requests, {:.0f} req/s, p50 {:.2f} ms, p99 {:.2f} ms, "
                   "{} errors; guest sign-ins {:.0f}/s over {:.1f} s ({} errors)\n",
                   kClients, elapsed, all.size(), static_cast<double>(all.size()) / elapsed, percentile(0.50),
                   percentile(0.99), errors, static_cast<double>(signIns) / signInElapsed, signInElapsed,
                   signInErrors.load());
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

BENCHMARK(BM_GameApiLoad)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace
