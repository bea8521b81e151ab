// Load on the game API over loopback, each case on a fresh service with its default settings. The load clients
// are keep-alive connections, each signed in once and sending its next request as soon as its last reply arrived,
// driven by up to 8 client threads (so the load generator takes little of the machine from the server):
// - BM_GameApiLoad: 50 clients looping "/me" + "/presence"; then guest sign-ins on their own (50 blocking
//   clients, a fifth of the duration, at least 1 s).
// - BM_GameApiRead/N: N clients looping GET "/profile" (targets: p99 under 10 ms at 200 clients, at least
//   80,000 requests/s at 50).
// - BM_GameApiSlowClients: 500 connections that send one header line every 5 s (reconnecting when the server
//   drops them) while fresh connections ask GET "/profile" one after another (target: each answered in under 50 ms).
// ZOR_BENCH_SECONDS sets the duration of each measured phase (default 10).
#include "backend/service/Crypto.h"
#include "backend/service/GameApiHost.h"
#include "backend/service/SystemClock.h"
#include "backend/service/testing/HttpClient.h"

#include "bench/LoadClients.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace Zor::Backend::Service;
using Testing::HttpClient;
using Zor::Bench::BenchSeconds;
using Zor::Bench::Latencies;
using Zor::Bench::MsSince;
using Zor::Bench::Seconds;
using Zor::Bench::Steady;

std::string GuestBody()
{
    return nlohmann::json{{"device_id", Crypto::RandomHex(16)},
                          {"device_secret", Crypto::RandomHex(32)},
                          {"username", "QAMbench"},
                          {"display_name", "Bench"}}
        .dump();
}

const HttpClient::Headers kJson = {{"Content-Type", "application/json"}};

// A service on 127.0.0.1 (kernel-chosen port) with a fresh database; removed with the object.
class BenchService {
public:
    BenchService() : dir_(std::filesystem::temp_directory_path() / ("zor-bench-" + Crypto::RandomHex(6)))
    {
        HostOptions options;
        options.dataDir = dir_.string();
        options.server.port = 0;
        host_ = std::make_unique<GameApiHost>(options, clock_, [this](const std::string&) { ++logLines_; });
        port_ = host_->Start();
    }
    ~BenchService()
    {
        host_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    int Port() const { return port_; }
    void Stop() { host_->Stop(); }

    // Signs a new guest in on `client`; the bearer header of its token (empty token when it failed).
    HttpClient::Headers SignIn(HttpClient& client)
    {
        const auto t0 = Steady::now();
        const auto reply = client.Request("POST", "/api/v1/auth/guest", GuestBody(), kJson);
        std::string token;
        if (reply.status == 200) {
            token = nlohmann::json::parse(reply.body)["token"];
        } else {
            fmt::print(stderr, "sign-in failed after {:.0f} ms: status {} {}\n", MsSince(t0), reply.status,
                       reply.body);
        }
        return {{"Authorization", "Bearer " + token}};
    }

private:
    std::filesystem::path dir_;
    SystemClock clock_;
    std::atomic<std::int64_t> logLines_{0};
    std::unique_ptr<GameApiHost> host_;
    int port_ = 0;
};

// The requests a load connection sends in turn (serialized), given its bearer header.
using Requests = std::function<std::vector<std::string>(const std::string& bearer)>;

std::string Serialized(std::string_view method, std::string_view target, const std::string& bearer,
                       std::string_view body = {})
{
    return Zor::Bench::Serialized(method, target, fmt::format("Authorization: {}\r\n", bearer), body);
}

// `clients` keep-alive connections, each signed in once, driven by a few client threads for `seconds`; all
// latencies sorted.
Latencies RunClients(BenchService& service, int clients, double seconds, const Requests& requests, double& elapsed)
{
    std::vector<std::vector<std::string>> lists;
    for (int i = 0; i < clients; ++i) {
        HttpClient signIn("127.0.0.1", service.Port());
        lists.push_back(requests(service.SignIn(signIn).front().second));
    }
    Zor::Bench::LoadResult result = Zor::Bench::RunLoad(service.Port(), lists, seconds);
    elapsed = result.elapsed;
    return std::move(result.all);
}

void Report(benchmark::State& state, const Latencies& all, double elapsed)
{
    state.counters["req_per_s"] = static_cast<double>(all.ms.size()) / elapsed;
    state.counters["p50_ms"] = all.Percentile(0.50);
    state.counters["p99_ms"] = all.Percentile(0.99);
    state.counters["max_ms"] = all.Max();
    state.counters["errors"] = static_cast<double>(all.errors);
}

void BM_GameApiLoad(benchmark::State& state)
{
    constexpr int kClients = 50;
    const double seconds = BenchSeconds();
    for (auto _ : state) {
        BenchService service;
        double elapsed = 0;
        const auto meAndPresence = [](const std::string& bearer) {
            return std::vector<std::string>{Serialized("GET", "/api/v1/me", bearer),
                                            Serialized("POST", "/api/v1/presence", bearer, R"({"state":"lobby"})")};
        };
        const Latencies all = RunClients(service, kClients, seconds, meAndPresence, elapsed);

        // Sign-in phase: every request creates a new guest account and token.
        const double signInSeconds = std::max(1.0, seconds / 5);
        std::atomic<std::int64_t> signIns{0};
        std::atomic<std::int64_t> signInErrors{0};
        const auto signInBegin = Steady::now();
        const auto signInEnd = signInBegin + Seconds(signInSeconds);
        std::vector<std::thread> threads;
        for (int i = 0; i < kClients; ++i) {
            threads.emplace_back([&] {
                HttpClient client("127.0.0.1", service.Port());
                while (Steady::now() < signInEnd) {
                    const auto reply = client.Request("POST", "/api/v1/auth/guest", GuestBody(), kJson);
                    ++(reply.status == 200 ? signIns : signInErrors);
                }
            });
        }
        for (auto& t : threads) {
            t.join();
        }
        const double signInElapsed = std::chrono::duration<double>(Steady::now() - signInBegin).count();
        service.Stop();

        Report(state, all, elapsed);
        state.counters["errors"] = static_cast<double>(all.errors + signInErrors);
        state.counters["signins_per_s"] = static_cast<double>(signIns) / signInElapsed;
        fmt::print("game api: {} clients, {:.1f} s: {} requests, {:.0f} req/s, p50 {:.2f} ms, p99 {:.2f} ms, "
                   "{} errors; guest sign-ins {:.0f}/s over {:.1f} s ({} errors)\n",
                   kClients, elapsed, all.ms.size(), static_cast<double>(all.ms.size()) / elapsed,
                   all.Percentile(0.50), all.Percentile(0.99), all.errors,
                   static_cast<double>(signIns) / signInElapsed, signInElapsed, signInErrors.load());
    }
}

void BM_GameApiRead(benchmark::State& state)
{
    const int clients = static_cast<int>(state.range(0));
    const double seconds = BenchSeconds();
    for (auto _ : state) {
        BenchService service;
        double elapsed = 0;
        const auto profile = [](const std::string& bearer) {
            return std::vector<std::string>{Serialized("GET", "/api/v1/profile", bearer)};
        };
        const Latencies all = RunClients(service, clients, seconds, profile, elapsed);
        service.Stop();
        Report(state, all, elapsed);
        fmt::print("game api read: {} clients on /profile, {:.1f} s: {} requests, {:.0f} req/s, p50 {:.2f} ms, "
                   "p99 {:.2f} ms, max {:.1f} ms, {} errors\n",
                   clients, elapsed, all.ms.size(), static_cast<double>(all.ms.size()) / elapsed,
                   all.Percentile(0.50), all.Percentile(0.99), all.Max(), all.errors);
    }
}

void BM_GameApiSlowClients(benchmark::State& state)
{
    constexpr int kSlow = 500;
    constexpr auto kLineEvery = std::chrono::seconds(5);
    constexpr auto kFreshEvery = std::chrono::milliseconds(10);
    const double seconds = BenchSeconds();
    for (auto _ : state) {
        BenchService service;
        HttpClient signIn("127.0.0.1", service.Port());
        const HttpClient::Headers auth = service.SignIn(signIn);

        // The slow connections: a request line, then one header line every 5 s; a dropped one reconnects.
        std::mutex mutex;
        std::condition_variable wake;
        bool done = false;
        std::atomic<int> opened{0};
        std::atomic<std::int64_t> reconnects{0};
        std::thread slow([&] {
            std::vector<std::unique_ptr<HttpClient>> connections;
            for (int i = 0; i < kSlow; ++i) {
                connections.push_back(std::make_unique<HttpClient>(
                    "127.0.0.1", service.Port(), HttpClient::Options{false, std::chrono::milliseconds(1000)}));
            }
            for (int line = 0;; ++line) {
                for (auto& connection : connections) {
                    if (!connection->IsOpen() || !connection->Send(fmt::format("X-Slow-{}: 1\r\n", line))) {
                        if (connection->Connect() && connection->Send("GET /api/v1/profile HTTP/1.1\r\nHost: b\r\n")) {
                            if (line == 0) {
                                ++opened;
                            } else {
                                ++reconnects;
                            }
                        }
                    }
                }
                std::unique_lock lock(mutex);
                if (wake.wait_for(lock, kLineEvery, [&] { return done; })) {
                    break;
                }
            }
        });
        while (opened < kSlow) {
            std::this_thread::yield();
        }

        // Fresh requests, one at a time, each on a new connection.
        Latencies fresh;
        const auto begin = Steady::now();
        const auto end = begin + Seconds(seconds);
        while (Steady::now() < end) {
            const auto start = Steady::now();
            HttpClient client("127.0.0.1", service.Port(), HttpClient::Options{false, std::chrono::milliseconds(5000)});
            const int status = client.Request("GET", "/api/v1/profile", {}, auth).status;
            fresh.ms.push_back(MsSince(start));
            fresh.errors += status == 200 ? 0 : 1;
            std::this_thread::sleep_until(start + kFreshEvery);
        }
        const double elapsed = std::chrono::duration<double>(Steady::now() - begin).count();
        {
            const std::lock_guard lock(mutex);
            done = true;
        }
        wake.notify_all();
        slow.join();
        service.Stop();
        fresh.Sort();
        Report(state, fresh, elapsed);
        state.counters["slow_reconnects"] = static_cast<double>(reconnects);
        fmt::print("game api slow clients: {} slow connections, {:.1f} s: {} fresh requests, p50 {:.2f} ms, "
                   "p99 {:.2f} ms, max {:.1f} ms, {} failed; {} slow reconnects\n",
                   kSlow, elapsed, fresh.ms.size(), fresh.Percentile(0.50), fresh.Percentile(0.99), fresh.Max(),
                   fresh.errors, reconnects.load());
    }
}

BENCHMARK(BM_GameApiLoad)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_GameApiRead)->Arg(50)->Arg(200)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_GameApiSlowClients)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace
