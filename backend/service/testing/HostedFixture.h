#pragma once

// Test fixture: the hosted mode's routes over a fresh database in a temporary folder and a manual clock, called
// directly (no transport), plus the game API of the same store.

#include "backend/service/Crypto.h"
#include "backend/service/Database.h"
#include "backend/service/GameApi.h"
#include "backend/service/GameApiHost.h"
#include "backend/service/HostedApi.h"
#include "backend/service/ManualClock.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Zor::Backend::Service::Testing {

inline constexpr const char* kKey = "zor-local-publishable-key";
inline constexpr const char* kCallback = "com.quorvane.zor://auth-callback";
// RFC 7636, appendix B.
inline constexpr const char* kVerifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
inline constexpr const char* kChallenge = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM";

struct Account {
    std::string access;
    std::string refresh;
    std::string id;
};

class HostedFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() / ("zor-hosted-test-" + Crypto::RandomHex(8));
        HostOptions options;
        options.dataDir = dir_.string();
        options.service = Settings();
        host_ = std::make_unique<GameApiHost>(options, clock, nullptr);
    }
    void TearDown() override
    {
        host_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    virtual ServiceSettings Settings() const
    {
        ServiceSettings settings;
        settings.hosted.enabled = true;
        settings.hosted.passwordCostLog2 = 4;
        settings.matchMinPlayers = 2;
        settings.runtime = {{"match_relay_ws_url", "wss://relay.example/ws"}};
        return settings;
    }

    HostedReply Call(const std::string& method, const std::string& path, const std::string& query = "",
                     const std::string& body = "", const std::string& token = "", const std::string& prefer = "",
                     const std::string& key = kKey)
    {
        return host_->Hosted()->Handle(HostedRequest{method, path, query, key, token, prefer, body});
    }
    static nlohmann::json Json(const HostedReply& reply) { return nlohmann::json::parse(reply.body, nullptr, false); }
    // A game-API call with a bearer token.
    ApiReply Game(const std::string& method, const std::string& path, const std::string& token,
                  const std::string& body = "")
    {
        return host_->Api().Handle(ApiRequest{method, path, token, body});
    }
    Account SignUp(const std::string& email, const std::string& password = "secret1")
    {
        const auto reply = Call("POST", "/auth/v1/signup", "", nlohmann::json{{"email", email}, {"password", password}}.dump());
        EXPECT_EQ(reply.status, 200) << reply.body;
        const auto body = Json(reply);
        return Account{body.value("access_token", ""), body.value("refresh_token", ""), body["user"].value("id", "")};
    }
    int UserStatus(const std::string& token) { return Call("GET", "/auth/v1/user", "", "", token).status; }
    // Every row of every table, in a fixed order: equal dumps mean an unchanged database.
    std::string Dump()
    {
        std::string dump;
        for (const auto& table : host_->Db().Query("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
            dump += "[" + table.Text(0) + "]\n";
            std::vector<std::string> lines;
            for (const auto& row : host_->Db().Query("SELECT * FROM " + table.Text(0))) {
                std::string line;
                for (std::size_t c = 0; c < row.values.size(); ++c) {
                    line += (row.IsNull(c) ? std::string("NULL") : row.Text(c) + "#" + std::to_string(row.Int(c))) + "|";
                }
                lines.push_back(std::move(line));
            }
            std::sort(lines.begin(), lines.end());
            for (const auto& line : lines) {
                dump += line + "\n";
            }
        }
        return dump;
    }

    ManualClock clock;
    std::filesystem::path dir_;
    std::unique_ptr<GameApiHost> host_;
};

} // namespace Zor::Backend::Service::Testing
