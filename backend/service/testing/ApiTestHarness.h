#pragma once

// A game API server on 127.0.0.1 (kernel-chosen port) with a fresh database in a temporary folder and a manual
// clock, plus a small HTTP client for driving it in tests.

#include "backend/service/Crypto.h"
#include "backend/service/GameApi.h"
#include "backend/service/GameApiHost.h"
#include "backend/service/ManualClock.h"
#include "backend/service/testing/HttpClient.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <sstream>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Zor::Backend::Service::Testing {

struct HttpReply {
    int status = 0;
    nlohmann::json body;
    std::string raw;
    HttpClient::Headers headers;
    // The first header of that name (ignoring case), or empty.
    std::string Header(std::string_view name) const
    {
        for (const auto& [field, value] : headers) {
            if (std::equal(field.begin(), field.end(), name.begin(), name.end(), [](char a, char b) {
                    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                })) {
                return value;
            }
        }
        return {};
    }
};

struct TestPlayer {
    std::string token;
    std::string userId;
    std::string username;
    std::string deviceId;
    std::string deviceSecret;
};

class ApiTestHarness {
public:
    explicit ApiTestHarness(ServiceSettings settings = {}, ServerOptions server = {})
        : dir_(std::filesystem::temp_directory_path() / ("zor-api-test-" + Crypto::RandomHex(8)))
    {
        options_.service = std::move(settings);
        options_.server = std::move(server);
        options_.server.listenAddress = "127.0.0.1";
        options_.server.port = 0;
        options_.server.threads = 8;
        options_.dataDir = dir_.string();
        try {
            StartHost();
        } catch (...) {
            host_.reset();
            std::error_code ignored;
            std::filesystem::remove_all(dir_, ignored);
            throw;
        }
    }

    ~ApiTestHarness()
    {
        host_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // Stops the server and starts a new one on the same database file.
    void Restart()
    {
        host_.reset();
        StartHost();
    }

    HttpReply Get(const std::string& path, const std::string& token = {}) { return Send("GET", path, "", token); }
    HttpReply Post(const std::string& path, const nlohmann::json& body, const std::string& token = {})
    {
        // A braced {} arrives here as null: send it as the empty object the clients send.
        return Send("POST", path, body.is_null() ? std::string("{}") : body.dump(), token);
    }
    HttpReply PostText(const std::string& path, const std::string& body, const std::string& token = {})
    {
        return Send("POST", path, body, token);
    }
    HttpReply Delete(const std::string& path, const std::string& token = {}) { return Send("DELETE", path, "{}", token); }

    // A game-API request: `path` below "/api/v1", any method.
    HttpReply Send(const std::string& method, const std::string& path, const std::string& body,
                   const std::string& token)
    {
        HttpClient::Headers headers;
        if (!token.empty()) {
            headers.emplace_back("Authorization", "Bearer " + token);
        }
        if (method != "GET") {
            headers.emplace_back("Content-Type", "application/json");
        }
        return SendTo(method, std::string(GameApi::kBasePath) + path, method == "GET" ? std::string() : body,
                      headers);
    }

    // A hosted-mode request: `target` is the path and query ("/rest/v1/squads?id=eq.1"); "apikey" carries `key`
    // unless it is empty, "Authorization" the bearer token and "Prefer" `prefer` when given.
    HttpReply Hosted(const std::string& method, const std::string& target, const std::string& body = {},
                     const std::string& token = {}, const std::string& prefer = {},
                     const std::string& key = kPublishableKey)
    {
        HttpClient::Headers headers;
        if (!key.empty()) {
            headers.emplace_back("apikey", key);
        }
        if (!token.empty()) {
            headers.emplace_back("Authorization", "Bearer " + token);
        }
        if (!prefer.empty()) {
            headers.emplace_back("Prefer", prefer);
        }
        if (!body.empty()) {
            headers.emplace_back("Content-Type", "application/json");
        }
        return SendTo(method, target, body, headers);
    }

    // Any request to the server, with exactly these headers (and Host, Content-Length).
    HttpReply SendTo(const std::string& method, const std::string& target, const std::string& body,
                     const HttpClient::Headers& headers)
    {
        HttpClient client("127.0.0.1", host_->Port());
        const HttpClient::Reply result = client.Request(method, HttpClient::EncodeTarget(target), body, headers);
        HttpReply reply;
        if (result.status == 0) {
            return reply;
        }
        reply.status = result.status;
        reply.raw = result.body;
        reply.body = nlohmann::json::parse(result.body, nullptr, false);
        reply.headers = result.headers;
        return reply;
    }

    // Settings with the hosted mode on at a low password cost (fast sign-ups), over `settings`.
    static ServiceSettings WithHosted(ServiceSettings settings = {})
    {
        settings.hosted.enabled = true;
        settings.hosted.passwordCostLog2 = 4;
        return settings;
    }
    static constexpr const char* kPublishableKey = "zor-local-publishable-key";

    // Signs a new device in; `username` defaults to "QAM" + the device id's last 8 digits.
    TestPlayer NewPlayer(const std::string& username = {}, const std::string& displayName = "Player")
    {
        TestPlayer player;
        player.deviceId = Crypto::RandomHex(16);
        player.deviceSecret = Crypto::RandomHex(32);
        const std::string name = username.empty() ? "QAM" + player.deviceId.substr(24) : username;
        const HttpReply reply = Post("/auth/guest", {{"device_id", player.deviceId},
                                                     {"device_secret", player.deviceSecret},
                                                     {"username", name},
                                                     {"display_name", displayName}});
        player.token = reply.body.value("token", "");
        player.userId = reply.body["user"].value("id", "");
        player.username = reply.body["user"].value("username", "");
        return player;
    }

    // Every table's rows as text, in a fixed order: equal dumps mean an unchanged database.
    std::string DumpDatabase() const
    {
        sqlite3* db = nullptr;
        sqlite3_open_v2(host_->DatabasePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        std::string dump;
        for (const auto& table : Tables(db)) {
            dump += "[" + table + "]\n";
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(db, ("SELECT * FROM " + table + " ORDER BY 1, 2").c_str(), -1, &statement, nullptr);
            while (sqlite3_step(statement) == SQLITE_ROW) {
                for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                    const auto* text = sqlite3_column_text(statement, c);
                    dump += text ? reinterpret_cast<const char*>(text) : "NULL";
                    dump += "|";
                }
                dump += "\n";
            }
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        return dump;
    }

    // The names of the tables that hold a row in which some column contains `needle`.
    std::vector<std::string> TablesMentioning(const std::string& needle) const
    {
        std::vector<std::string> found;
        std::string current;
        std::istringstream lines(DumpDatabase());
        for (std::string line; std::getline(lines, line);) {
            if (line.size() > 2 && line.front() == '[') {
                current = line.substr(1, line.size() - 2);
            } else if (line.find(needle) != std::string::npos &&
                       (found.empty() || found.back() != current)) {
                found.push_back(current);
            }
        }
        return found;
    }

    // The request log so far, once it holds at least `count` lines (lines are written just after each reply).
    std::vector<std::string> Logs(std::size_t count = 0)
    {
        return LogsWhen([count](const std::vector<std::string>& lines) { return lines.size() >= count; });
    }

    // The request log once `ready` holds for it, or after 10 s of waiting for the service's threads.
    std::vector<std::string> LogsWhen(const std::function<bool(const std::vector<std::string>&)>& ready)
    {
        std::unique_lock lock(logMutex_);
        logged_.wait_for(lock, std::chrono::seconds(10), [&] { return ready(logs_); });
        return logs_;
    }

    GameApiHost& Host() { return *host_; }
    ManualClock clock;

private:
    static std::vector<std::string> Tables(sqlite3* db)
    {
        std::vector<std::string> tables;
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1, &statement,
                           nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        }
        sqlite3_finalize(statement);
        return tables;
    }

    void StartHost()
    {
        host_ = std::make_unique<GameApiHost>(options_, clock, [this](const std::string& line) {
            const std::lock_guard lock(logMutex_);
            logs_.push_back(line);
            logged_.notify_all();
        });
        host_->Start();
    }

    std::filesystem::path dir_;
    HostOptions options_;
    std::unique_ptr<GameApiHost> host_;
    std::mutex logMutex_;
    std::condition_variable logged_;
    std::vector<std::string> logs_;
};

} // namespace Zor::Backend::Service::Testing
