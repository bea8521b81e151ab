#pragma once

// Test fixture: a zor-server in hosted mode on 127.0.0.1 (kernel-chosen port) with a fresh database in a
// temporary folder and a manual clock, driven over HTTP, plus the game API of the same store.

#include "backend/service/Database.h"
#include "backend/service/GameApiHost.h"
#include "backend/service/HostedApi.h"
#include "backend/service/testing/ApiTestHarness.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Zor::Backend::Service::Testing {

inline constexpr const char* kKey = ApiTestHarness::kPublishableKey;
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
        api = std::make_unique<ApiTestHarness>(Settings());
        host_ = &api->Host();
    }
    void TearDown() override
    {
        host_ = nullptr;
        api.reset();
    }
    virtual ServiceSettings Settings() const
    {
        ServiceSettings settings = ApiTestHarness::WithHosted();
        settings.matchMinPlayers = 2;
        settings.runtime = {{"match_relay_ws_url", "wss://relay.example/ws"}};
        return settings;
    }

    // One hosted request over HTTP: "apikey" carries `key` (none when empty), "Authorization" the bearer `token`,
    // "Prefer" `prefer`; the reply's Location is kept.
    HostedReply Call(const std::string& method, const std::string& path, const std::string& query = "",
                     const std::string& body = "", const std::string& token = "", const std::string& prefer = "",
                     const std::string& key = kKey)
    {
        const HttpReply reply = api->Hosted(method, query.empty() ? path : path + "?" + query, body, token, prefer, key);
        return HostedReply{reply.status, reply.raw, reply.Header("Location")};
    }
    static nlohmann::json Json(const HostedReply& reply) { return nlohmann::json::parse(reply.body, nullptr, false); }
    // A game-API call with a bearer token; `path` below "/api/v1".
    HttpReply Game(const std::string& method, const std::string& path, const std::string& token,
                   const std::string& body = "")
    {
        return api->Send(method, path, body, token);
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
    std::string Dump() const { return api->DumpDatabase(); }

    std::unique_ptr<ApiTestHarness> api;
    // The server of `api`.
    GameApiHost* host_ = nullptr;
};

} // namespace Zor::Backend::Service::Testing
