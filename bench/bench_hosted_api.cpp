// Load on zor-server's hosted mode over loopback, each case on a fresh service:
// - BM_HostedApiMix: 100,000 players in the directory; 50 keep-alive clients, each signed up with its own squad,
//   looping a directory search by name (a different player each time), a read of its squad's members and an
//   upsert of its matchmaking ticket (targets: over 5,000 requests/s, p99 under 20 ms); then the same clients
//   searching only, for half the duration (target: the search alone under 2 ms p99). The server has its own
//   default of 4 store threads; the clients' sign-ups use a low password cost.
// - BM_HostedSignIns/S: password sign-ins (grant_type=password) from 50 blocking clients at the production cost
//   (scrypt 2^14, r 8, p 1) with S store threads: 4 (the server's own default) and one per core (zor-server's
//   default with --hosted); target at least 100 per second.
// - BM_PasswordHash: one hash at the production cost on one thread.
// ZOR_BENCH_SECONDS sets the duration of each measured phase (default 10; the sign-ins take half of it).
#include "backend/service/Crypto.h"
#include "backend/service/Database.h"
#include "backend/service/GameApiHost.h"
#include "backend/service/PasswordHasher.h"
#include "backend/service/SystemClock.h"
#include "backend/service/Text.h"
#include "backend/service/testing/HttpClient.h"
#include "bench/LoadClients.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Zor::Backend::Service;
using Testing::HttpClient;
using Zor::Bench::BenchSeconds;
using Zor::Bench::Latencies;
using Zor::Bench::Serialized;
using Zor::Bench::Steady;

// Sent as the apikey header on every request. HostedService puts no key in HostOptions, so the
// requests depend on the service's defaults accepting this one.
constexpr const char* kKey = "zor-local-publishable-key";
constexpr int kPlayers = 100'000;
constexpr int kClients = 50;

// The number is zero-padded to six digits, so 42 gives "Bench 000042". The searches in
// BM_HostedApiMix cut the name at fixed positions (five letters, a space, then the digits), so
// this layout must not change on its own.
std::string SeededName(int i) { return fmt::format("Bench {:06}", i); }

// A hosted-mode service on 127.0.0.1 (kernel-chosen port) with a fresh database; removed with the object.
class HostedService {
public:
    // Builds the host but does not start it, which leaves room to seed the database through Db()
    // first. The random suffix keeps the data directories of separate services apart, and clock_
    // is declared before host_ so that it exists before the host and outlives it.
    HostedService(int passwordCostLog2, int storeThreads)
        : dir_(std::filesystem::temp_directory_path() / ("zor-bench-hosted-" + Crypto::RandomHex(6)))
    {
        HostOptions options;
        options.dataDir = dir_.string();
        options.server.port = 0;
        // Zero or less leaves the server's own default thread count in place.
        if (storeThreads > 0) {
            options.server.storeThreads = storeThreads;
        }
        options.service.hosted.enabled = true;
        options.service.hosted.passwordCostLog2 = passwordCostLog2;
        host_ = std::make_unique<GameApiHost>(options, clock_, [](const std::string&) {});
    }
    ~HostedService()
    {
        // The host has to go before its directory: members are destroyed only after this body has
        // run, so without the reset the files would be deleted under a live database.
        host_.reset();
        std::error_code ignored;
        // The error_code overload reports a failed removal instead of throwing, which would end
        // the program from inside a destructor.
        std::filesystem::remove_all(dir_, ignored);
    }
    // Keeps the port the host reports, since the options asked for port 0. Port() returns 0 until
    // this has run, so clients may only be created afterwards.
    int Start() { return port_ = host_->Start(); }
    void Stop() { host_->Stop(); }
    int Port() const { return port_; }
    Database& Db() { return host_->Db(); }

    // Signs a new e-mail account up on `client`: its access token and user id (empty when it failed).
    std::pair<std::string, std::string> SignUp(HttpClient& client, const std::string& email)
    {
        const auto reply = client.Request("POST", "/auth/v1/signup",
                                          nlohmann::json{{"email", email}, {"password", "bench-password"}}.dump(),
                                          {{"apikey", kKey}, {"Content-Type", "application/json"}});
        // With exceptions turned off, a reply that is not JSON becomes a discarded value, which
        // fails the is_object test below instead of throwing.
        const auto body = nlohmann::json::parse(reply.body, nullptr, false);
        if (reply.status != 200 || !body.is_object()) {
            fmt::print(stderr, "sign-up failed: status {} {}\n", reply.status, reply.body);
            return {};
        }
        return {body.value("access_token", ""), body["user"].value("id", "")};
    }

private:
    std::filesystem::path dir_;
    SystemClock clock_;
    std::unique_ptr<GameApiHost> host_;
    int port_ = 0;
};

// Each iteration seeds the directory, starts the service, prepares one request list per client and
// only then runs the two load phases. The requests are serialized in advance so that building JSON
// and headers takes no time from the measured phases.
void BM_HostedApiMix(benchmark::State& state)
{
    // Each connection's list: this many rounds of search, members, ticket.
    constexpr int kRounds = 20;
    const double seconds = BenchSeconds();
    for (auto _ : state) {
        // Cost 4 means scrypt with N = 2^4 = 16, so the 50 sign-ups made one after another stay
        // quick. The 0 keeps the default number of store threads.
        HostedService service(4, 0);
        // One transaction round all the inserts avoids a commit for each of the 100,000 rows. It
        // runs before Start(), so no request can meet a half-filled directory.
        service.Db().Transaction([&] {
            for (int i = 0; i < kPlayers; ++i) {
                const std::string name = SeededName(i);
                // The four placeholders take the id, the username, the display name and its
                // case-folded form in that order. The folded key is written here by hand, so it
                // must come from the same name as display_name.
                service.Db().Execute("INSERT INTO users (id, username, display_name, display_name_key, character_id, "
                                     "created_at) VALUES (?, ?, ?, ?, 'soldier_01', 0)",
                                     {Crypto::RandomHex(16), fmt::format("QAMbench{:06}", i), name,
                                      Text::FoldCase(name)});
            }
        });
        service.Start();

        // One entry per client: lists holds the mixed rounds and searches only the directory
        // lookups taken from them.
        std::vector<std::vector<std::string>> lists;
        std::vector<std::vector<std::string>> searches;
        for (int c = 0; c < kClients; ++c) {
            // This connection serves the client's setup only. RunLoad is given the port and the
            // serialized requests, not this object.
            HttpClient client("127.0.0.1", service.Port());
            const auto [token, userId] = service.SignUp(client, fmt::format("bench{}@example.org", c));
            // Raw header lines for the serialized requests. Each ends in its own line break, so
            // the ticket request can append its Prefer line directly.
            const std::string headers = fmt::format("apikey: {}\r\nAuthorization: Bearer {}\r\n", kKey, token);
            const HttpClient::Headers json = {
                {"apikey", kKey}, {"Authorization", "Bearer " + token}, {"Content-Type", "application/json"}};
            // The Prefer header asks for the created row in the reply, which is where the squad's
            // id comes from.
            const auto squad = client.Request("POST", "/rest/v1/squads",
                                              nlohmann::json{{"leader_user_id", userId}}.dump(),
                                              {json[0], json[1], json[2], {"Prefer", "return=representation"}});
            const auto rows = nlohmann::json::parse(squad.body, nullptr, false);
            // A reply that is not an array, or an empty one, leaves the id empty. The setup still
            // goes on, and the member requests then carry an empty squad id.
            const std::string squadId = rows.is_array() && !rows.empty() ? rows[0].value("id", "") : "";
            // Puts the client into its own squad, so that the member reads in the load have a row
            // to return.
            client.Request("POST", "/rest/v1/squad_members",
                           nlohmann::json{{"squad_id", squadId}, {"user_id", userId}, {"is_ready", false}}.dump(),
                           json);
            // The body is the same in every round and names the same user, so with
            // on_conflict=user_id the repeated posts target one ticket per client instead of
            // adding more.
            const std::string ticket = nlohmann::json{{"user_id", userId},
                                                      {"mode", "solo"},
                                                      {"region", "eu"},
                                                      {"status", "searching"},
                                                      {"party_size", 1}}
                                           .dump();
            std::vector<std::string> list;
            std::vector<std::string> search;
            for (int r = 0; r < kRounds; ++r) {
                // Spreads the lookups over the directory. Client 1 in round 2 gets 7919 + 209,458
                // = 217,377, which modulo 100,000 is 17,377, so it searches for "Bench 017377".
                // The largest sum, for client 49 in round 19, is 2,377,882 and fits an int.
                const std::string name = SeededName((c * 7919 + r * 104'729) % kPlayers);
                // The space at position 5 is replaced by %20 to make a valid URL, giving
                // "Bench%20017377". The pattern has no wildcard, so it asks for the whole name
                // regardless of case. The three pushes of a round must keep the order search,
                // members, ticket, because the latencies are split by position later.
                list.push_back(Serialized(
                    "GET",
                    "/rest/v1/player_directory?display_name=ilike." + name.substr(0, 5) + "%20" + name.substr(6) +
                        "&select=user_id,display_name,character_id&limit=1",
                    headers));
                search.push_back(list.back());
                list.push_back(Serialized(
                    "GET", "/rest/v1/squad_members?squad_id=eq." + squadId + "&select=squad_id,user_id,is_ready",
                    headers));
                list.push_back(Serialized("POST", "/rest/v1/matchmaking_tickets?on_conflict=user_id",
                                          headers + "Prefer: resolution=merge-duplicates\r\n", ticket));
            }
            lists.push_back(std::move(list));
            searches.push_back(std::move(search));
        }

        // The two phases run one after the other on the same service, so the searches in the
        // second do not compete with member reads or ticket writes.
        const Zor::Bench::LoadResult result = Zor::Bench::RunLoad(service.Port(), lists, seconds);
        const Zor::Bench::LoadResult searchOnly = Zor::Bench::RunLoad(service.Port(), searches, seconds / 2);
        service.Stop();
        Latencies kinds[3];
        for (std::size_t place = 0; place < result.byPlace.size(); ++place) {
            // A request's place in its list tells its kind: remainder 0 is a search, 1 a members
            // read, 2 a ticket upsert. Place 7, for example, is the members read of the third
            // round. A fourth request per round would need a new divisor and a larger array.
            kinds[place % 3].Add(result.byPlace[place]);
        }
        for (auto& kind : kinds) {
            kind.Sort();
        }
        state.counters["req_per_s"] = result.PerSecond();
        state.counters["p50_ms"] = result.all.Percentile(0.50);
        state.counters["p99_ms"] = result.all.Percentile(0.99);
        state.counters["search_p99_ms"] = kinds[0].Percentile(0.99);
        state.counters["search_alone_p99_ms"] = searchOnly.all.Percentile(0.99);
        state.counters["errors"] = static_cast<double>(result.all.errors);
        fmt::print("hosted mix: {} clients, {} players, {:.1f} s: {} requests, {:.0f} req/s, p50 {:.2f} ms, "
                   "p99 {:.2f} ms, max {:.1f} ms, {} errors; search p99 {:.2f} ms, members p99 {:.2f} ms, "
                   "ticket upsert p99 {:.2f} ms\n",
                   kClients, kPlayers, result.elapsed, result.all.ms.size(), result.PerSecond(),
                   result.all.Percentile(0.50), result.all.Percentile(0.99), result.all.Max(), result.all.errors,
                   kinds[0].Percentile(0.99), kinds[1].Percentile(0.99), kinds[2].Percentile(0.99));
        fmt::print("hosted search alone: {} clients, {:.1f} s: {:.0f} req/s, p50 {:.2f} ms, p99 {:.2f} ms, "
                   "{} errors\n",
                   kClients, searchOnly.elapsed, searchOnly.PerSecond(), searchOnly.all.Percentile(0.50),
                   searchOnly.all.Percentile(0.99), searchOnly.all.errors);
    }
}

// The benchmark argument is the number of store threads. Accounts are created first, outside the
// timed window, and then every client signs in to its own account in a loop until the deadline.
void BM_HostedSignIns(benchmark::State& state)
{
    const int storeThreads = static_cast<int>(state.range(0));
    // Half the configured duration, but at least one second: 10 gives 5, while 1 still gives 1.
    const double seconds = std::max(1.0, BenchSeconds() / 2);
    for (auto _ : state) {
        HostedService service(PasswordHasher::Cost{}.log2N, storeThreads);
        service.Start();
        std::vector<std::string> emails;
        {
            std::vector<std::thread> signUps;
            // All the addresses are in place before the first thread starts. Filling the vector
            // while threads read from it could move its storage under them.
            for (int c = 0; c < kClients; ++c) {
                emails.push_back(fmt::format("signin{}@example.org", c));
            }
            for (int c = 0; c < kClients; ++c) {
                // The index is captured by value because the loop changes it while the threads
                // run. Sign-ups go in parallel since each one pays the production hash cost.
                signUps.emplace_back([&, c] {
                    HttpClient client("127.0.0.1", service.Port());
                    service.SignUp(client, emails[static_cast<std::size_t>(c)]);
                });
            }
            for (auto& t : signUps) {
                t.join();
            }
        }
        std::atomic<std::int64_t> signIns{0};
        std::atomic<std::int64_t> errors{0};
        // One record per client, written only by that client's thread, so the samples need no
        // lock. They are merged after the joins.
        Latencies latencies[kClients];
        const auto begin = Steady::now();
        const auto end = begin + Zor::Bench::Seconds(seconds);
        std::vector<std::thread> threads;
        for (int c = 0; c < kClients; ++c) {
            threads.emplace_back([&, c] {
                HttpClient client("127.0.0.1", service.Port());
                const std::string body =
                    nlohmann::json{{"email", emails[static_cast<std::size_t>(c)]}, {"password", "bench-password"}}
                        .dump();
                // The deadline is checked only between requests, so a sign-in begun just before it
                // still completes and is counted.
                while (Steady::now() < end) {
                    const auto start = Steady::now();
                    const auto reply = client.Request("POST", "/auth/v1/token?grant_type=password", body,
                                                      {{"apikey", kKey}, {"Content-Type", "application/json"}});
                    // Failed replies are timed too, so the percentiles cover every attempt, while
                    // the rate below counts only status 200.
                    latencies[c].ms.push_back(Zor::Bench::MsSince(start));
                    ++(reply.status == 200 ? signIns : errors);
                }
            });
        }
        for (auto& t : threads) {
            t.join();
        }
        // Measured after the joins rather than taken from the planned duration, so the rate also
        // accounts for requests that ran past the deadline.
        const double elapsed = std::chrono::duration<double>(Steady::now() - begin).count();
        service.Stop();
        Latencies all;
        for (const auto& l : latencies) {
            all.Add(l);
        }
        all.Sort();
        state.counters["signins_per_s"] = static_cast<double>(signIns) / elapsed;
        state.counters["p99_ms"] = all.Percentile(0.99);
        state.counters["errors"] = static_cast<double>(errors);
        fmt::print("hosted sign-ins: {} clients, {} store threads, {:.1f} s: {:.0f} sign-ins/s, p50 {:.1f} ms, "
                   "p99 {:.1f} ms, {} errors\n",
                   kClients, storeThreads, elapsed,
                   static_cast<double>(signIns) / elapsed, all.Percentile(0.50), all.Percentile(0.99), errors.load());
    }
}

// The stored hash is made once outside the loop and the loop times Verify, which has to derive the
// hash again from the password to compare it.
void BM_PasswordHash(benchmark::State& state)
{
    const PasswordHasher hasher(PasswordHasher::Cost{}, 1);
    const std::string stored = hasher.Hash("bench-password");
    for (auto _ : state) {
        benchmark::DoNotOptimize(hasher.Verify("bench-password", stored));
    }
}

// A single iteration, because the load phases set their own duration and the library would
// otherwise be free to repeat the whole setup. Real time is used since the work happens on other
// threads, which the main thread's CPU time would miss.
BENCHMARK(BM_HostedApiMix)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
// hardware_concurrency may return 0 when the count is unknown, and the max turns that into 1. On a
// four-core machine both arguments are 4, so the same case runs twice.
BENCHMARK(BM_HostedSignIns)
    ->Arg(4)
    ->Arg(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())))
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_PasswordHash)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
