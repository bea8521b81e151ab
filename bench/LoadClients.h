#pragma once

// Load generation for the service benchmarks: keep-alive loopback connections, each sending its own list of
// serialized requests in turn (the next as soon as the last reply arrived), driven by up to 8 client threads so
// that the load generator takes little of the machine from the server. Latencies are kept per connection and per
// place in its list, so a benchmark can quote one kind of request alone.

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

namespace Zor::Bench {

using Steady = std::chrono::steady_clock;

// ZOR_BENCH_SECONDS, the duration of each measured phase (default 10).
inline double BenchSeconds()
{
    const char* text = std::getenv("ZOR_BENCH_SECONDS");
    const double seconds = text ? std::atof(text) : 10.0;
    return seconds > 0 ? seconds : 10.0;
}

inline Steady::duration Seconds(double seconds)
{
    return std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(seconds));
}

inline double MsSince(Steady::time_point start)
{
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

struct Latencies {
    std::vector<double> ms;
    std::int64_t errors = 0;

    void Add(const Latencies& other)
    {
        ms.insert(ms.end(), other.ms.begin(), other.ms.end());
        errors += other.errors;
    }
    void Sort() { std::sort(ms.begin(), ms.end()); }
    double Percentile(double p) const
    {
        return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, static_cast<std::size_t>(p * ms.size()))];
    }
    double Max() const { return ms.empty() ? 0.0 : ms.back(); }
};

// One request as bytes on the wire; `headers` are whole lines ("Name: value\r\n").
inline std::string Serialized(std::string_view method, std::string_view target, std::string_view headers,
                              std::string_view body = {})
{
    std::string request = fmt::format("{} {} HTTP/1.1\r\nHost: bench\r\n{}", method, target, headers);
    if (method != "GET") {
        request += fmt::format("Content-Type: application/json\r\nContent-Length: {}\r\n", body.size());
    }
    return request + "\r\n" + std::string(body);
}

// What RunLoad measured: every latency sorted, the latencies of each place in the connections' lists sorted, and
// the wall time.
struct LoadResult {
    Latencies all;
    std::vector<Latencies> byPlace;
    double elapsed = 0;
    double PerSecond() const { return static_cast<double>(all.ms.size()) / elapsed; }
};

namespace Detail {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

struct LoadConnection {
    explicit LoadConnection(asio::io_context& io) : stream(io) {}
    beast::tcp_stream stream;
    beast::flat_buffer buffer;
    std::vector<std::string> requests;
    std::vector<Latencies> byPlace;
};

inline asio::awaitable<void> Drive(LoadConnection& c, asio::ip::tcp::endpoint server, const Steady::time_point& end)
{
    constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);
    c.byPlace.resize(c.requests.size());
    for (auto& place : c.byPlace) {
        place.ms.reserve(400'000 / c.requests.size());
    }
    bool open = true;
    for (std::size_t turn = 0; Steady::now() < end; ++turn) {
        if (!open) {
            c.stream.close();
            c.buffer.clear();
            const auto [ec] = co_await c.stream.async_connect(server, kTuple);
            if (ec) {
                ++c.byPlace.front().errors;
                co_return;
            }
            c.stream.socket().set_option(asio::ip::tcp::no_delay(true));
        }
        const auto start = Steady::now();
        const std::size_t place = turn % c.requests.size();
        const auto [writeError, written] =
            co_await asio::async_write(c.stream, asio::buffer(c.requests[place]), kTuple);
        http::response_parser<http::string_body> parser;
        const auto [readError, read] = writeError ? std::tuple(writeError, std::size_t{0})
                                                  : co_await http::async_read(c.stream, c.buffer, parser, kTuple);
        Latencies& result = c.byPlace[place];
        result.ms.push_back(MsSince(start));
        const unsigned status = readError ? 0 : parser.get().result_int();
        if ((status < 200 || status > 299) && result.errors++ == 0) {
            fmt::print(stderr, "first failure at place {}: {}\n", place,
                       readError ? readError.message() : fmt::format("status {} {}", status, parser.get().body()));
        }
        // A connection the server closes (or loses) is opened again for the next request.
        open = !readError && parser.get().keep_alive();
    }
}

} // namespace Detail

// One keep-alive connection to 127.0.0.1:`port` per entry of `requests`, each sending its list in turn for
// `seconds`. Every list has the same length when byPlace is to be read.
inline LoadResult RunLoad(int port, const std::vector<std::vector<std::string>>& requests, double seconds)
{
    namespace asio = boost::asio;
    const int clients = static_cast<int>(requests.size());
    const int threads = std::min(clients, 8);
    std::vector<std::unique_ptr<asio::io_context>> contexts;
    for (int i = 0; i < threads; ++i) {
        contexts.push_back(std::make_unique<asio::io_context>(1));
    }
    const asio::ip::tcp::endpoint server(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port));
    std::vector<std::unique_ptr<Detail::LoadConnection>> connections;
    for (int i = 0; i < clients; ++i) {
        auto connection =
            std::make_unique<Detail::LoadConnection>(*contexts[static_cast<std::size_t>(i % threads)]);
        connection->requests = requests[static_cast<std::size_t>(i)];
        connection->stream.socket().connect(server);
        connection->stream.socket().set_option(asio::ip::tcp::no_delay(true));
        connections.push_back(std::move(connection));
    }
    const auto begin = Steady::now();
    const Steady::time_point end = begin + Seconds(seconds);
    for (auto& connection : connections) {
        asio::co_spawn(connection->stream.get_executor(), Detail::Drive(*connection, server, end), asio::detached);
    }
    std::vector<std::thread> running;
    for (auto& context : contexts) {
        running.emplace_back([&io = *context] { io.run(); });
    }
    for (auto& t : running) {
        t.join();
    }
    LoadResult result;
    result.elapsed = std::chrono::duration<double>(Steady::now() - begin).count();
    for (const auto& connection : connections) {
        result.byPlace.resize(std::max(result.byPlace.size(), connection->byPlace.size()));
        for (std::size_t place = 0; place < connection->byPlace.size(); ++place) {
            result.all.Add(connection->byPlace[place]);
            result.byPlace[place].Add(connection->byPlace[place]);
        }
    }
    result.all.Sort();
    for (auto& place : result.byPlace) {
        place.Sort();
    }
    return result;
}

} // namespace Zor::Bench
