/*
 * Drives a running game API server over real sockets and checks what clients, the database and the
 * request log see. Each test builds its own ApiTestHarness, so players, stored data and log lines
 * are not shared between tests. Most tests take a player from the harness and pass that player's
 * token along, so the expected status reflects the request itself and not a missing sign-in. Where
 * the exact bytes, the path prefix or TLS matter, a separate HttpClient connects straight to the
 * server's port. Refusals are tested by comparing database dumps taken before and after.
 */
#include "backend/service/GameApiServer.h"

#include "backend/service/testing/ApiTestHarness.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstdio>
#include <regex>

namespace Zor::Backend::Service {
namespace {

using Testing::ApiTestHarness;
using Testing::TestPlayer;

// Runs every bad body against one player and compares the database only once at the end, so a
// difference there means that at least one case stored something, without saying which.
TEST(GameApiServerTest, MalformedBodiesGet4xxAndChangeNothing)
{
    ApiTestHarness api;
    const TestPlayer player = api.NewPlayer();
    // Sent before the snapshot is taken, so whatever this request stores belongs to the baseline
    // and does not count as a change.
    api.Post("/squads", {}, player.token);
    // A plain 64-letter value, so in the cases that use it the rejected part is another field: the
    // numeric or path-like device_id, the numeric username or the object given as display_name.
    const std::string secret(64, 'a');
    // Covers wrong types, missing fields, values outside the accepted set and broken JSON.
    // 18446744073709551615 is 2^64 - 1, which is valid JSON but does not fit a signed 64-bit
    // integer. The last body is 200 * 1024 = 204800 blanks and must get 413, not 400, so its size
    // has to be refused ahead of its content.
    const struct {
        const char* path;
        std::string body;
        int status;
    } cases[] = {
        {"/auth/guest", "not json", 400},
        {"/auth/guest", "[]", 400},
        {"/auth/guest", "null", 400},
        {"/auth/guest", R"({"device_id":5,"device_secret":")" + secret + R"("})", 400},
        {"/auth/guest", R"({"device_id":"0123456789abcdef"})", 400},
        {"/auth/guest", R"({"device_id":"0123456789abcdef","device_secret":"short"})", 400},
        {"/auth/guest", R"({"device_id":"../../etc/passwd","device_secret":")" + secret + R"("})", 400},
        {"/auth/guest", R"({"device_id":"0123456789abcdef","device_secret":")" + secret + R"(","username":7})", 400},
        {"/auth/guest", R"({"device_id":"0123456789abcdef","device_secret":")" + secret + R"(","display_name":{}})", 400},
        {"/presence", R"({"state":"sleeping"})", 400},
        {"/presence", R"({"state":1})", 400},
        {"/presence", "{}", 400},
        {"/presence", R"({"state":"lobby")", 400},
        {"/rooms", R"({"mode":"duo"})", 400},
        {"/rooms", R"({"max_players":"many"})", 400},
        {"/rooms", R"({"max_players":1.5})", 400},
        {"/rooms", R"({"max_players":true})", 400},
        {"/rooms", R"({"max_players":18446744073709551615})", 400},
        {"/rooms", R"({"ruleset":"hardcore"})", 400},
        {"/rooms", R"({"region":"<script>"})", 400},
        {"/rooms/join", R"({"code":""})", 400},
        {"/rooms/join", R"({"code":5})", 400},
        {"/rooms/join", "{}", 400},
        {"/rooms/join", R"({"code":"AB'; DROP TABLE rooms;--"})", 400},
        {"/matchmaking/join", R"({"ruleset":"combat_v1"})", 400},
        {"/matchmaking/join", R"({"mode":7})", 400},
        {"/profile/result", R"({"kills":1,"placement":2,"room_id":"","result_key":"k"})", 400},
        {"/profile/result", R"({"won":"yes","result_key":"k"})", 400},
        {"/profile/result", R"({"won":true,"result_key":""})", 400},
        {"/profile/result", R"({"won":true,"kills":5000,"result_key":"k"})", 400},
        {"/profile/result", R"({"won":true,"room_id":"a/b","result_key":"k"})", 400},
        {"/profile/appearance", R"({"display_name":"ok","character_id":"a b"})", 400},
        {"/profile/appearance", R"({"display_name":5})", 400},
        {"/me/profile", R"({"display_name":"ok","character_id":"x/y"})", 400},
        {"/cosmetics/equipped", R"({"head_item_id":7})", 400},
        {"/friends/request", R"({"username":["x"]})", 400},
        {"/squads/invite", R"({"friend_id":""})", 400},
        {"/squads/ready", "{}", 400},
        {"/squads/ready", R"({"ready":"true"})", 400},
        {"/auth/guest", std::string(200 * 1024, ' '), 413},
    };
    const std::string before = api.DumpDatabase();
    for (const auto& c : cases) {
        const auto reply = api.PostText(c.path, c.body, player.token);
        EXPECT_EQ(reply.status, c.status) << c.path << " " << c.body.substr(0, 80);
        // Ends the test if the reply is not a JSON object, because the lookups by key that follow
        // need one.
        ASSERT_TRUE(reply.body.is_object()) << c.path << " " << reply.raw.substr(0, 80);
        EXPECT_FALSE(reply.body["ok"].get<bool>()) << c.path;
        EXPECT_FALSE(reply.body["error"].get<std::string>().empty()) << c.path;
        EXPECT_FALSE(reply.body["message"].get<std::string>().empty()) << c.path;
    }
    EXPECT_EQ(api.DumpDatabase(), before);
    // The server is still serving.
    EXPECT_EQ(api.Get("/me", player.token).status, 200);
}

TEST(GameApiServerTest, UnknownPathsAndMethodsGetJsonReplies)
{
    ApiTestHarness api;
    const TestPlayer player = api.NewPlayer();
    // A path nobody serves gives 404, while a served path with the wrong method gives 405: GET
    // /rooms is 405 because /rooms takes POST. %FF%FE decodes to bytes that are not UTF-8, and the
    // reply must still be a JSON object although a not-found message for a setting repeats its
    // key.
    const struct {
        const char* method;
        const char* path;
        int status;
    } cases[] = {
        {"GET", "/nothing", 404},        {"GET", "/me/extra", 404},       {"POST", "/me", 405},
        {"GET", "/rooms", 405},          {"DELETE", "/me", 405},          {"GET", "/runtime/config/unknown_key", 404},
        {"POST", "/friends/requests/x/accept", 404}, {"POST", "/squads/invites/x/decline", 404},
        {"GET", "/runtime/config/%FF%FE", 404},
    };
    for (const auto& c : cases) {
        // The token is sent along so that these cases reach the routing result and do not stop at
        // 401.
        const auto reply = api.Send(c.method, c.path, "{}", player.token);
        EXPECT_EQ(reply.status, c.status) << c.method << " " << c.path;
        ASSERT_TRUE(reply.body.is_object()) << c.path;
        EXPECT_FALSE(reply.body["ok"].get<bool>());
    }
    // The harness helpers put "/api/v1" before the path, so asking for the bare root takes a
    // client of its own.
    Testing::HttpClient outside("127.0.0.1", api.Host().Port());
    EXPECT_EQ(outside.Request("GET", "/").status, 404);
}

TEST(GameApiServerTest, RuntimeSettingsByKey)
{
    ServiceSettings settings;
    // The "blank" setting is present but holds only spaces. It must be reported as not found,
    // exactly like a key that was never set.
    settings.runtime = {{"match_relay_ws_url", "wss://relay.example/ws"}, {"voice_token_endpoint", "https://v/t"},
                        {"blank", "  "}};
    ApiTestHarness api(settings);
    const TestPlayer player = api.NewPlayer();
    const auto relay = api.Get("/runtime/config/match_relay_ws_url", player.token);
    ASSERT_EQ(relay.status, 200);
    EXPECT_TRUE(relay.body["ok"].get<bool>());
    EXPECT_EQ(relay.body["key"], "match_relay_ws_url");
    EXPECT_EQ(relay.body["value"], "wss://relay.example/ws");
    EXPECT_TRUE(relay.body.contains("updated_at"));
    EXPECT_EQ(api.Get("/runtime/config/voice_token_endpoint", player.token).body["value"], "https://v/t");
    for (const char* key : {"unknown", "blank"}) {
        const auto missing = api.Get(std::string("/runtime/config/") + key, player.token);
        EXPECT_EQ(missing.status, 404) << key;
        EXPECT_FALSE(missing.body["ok"].get<bool>());
        EXPECT_EQ(missing.body["message"], std::string("Runtime setting not found: ") + key);
    }
    // The key exists, but without a token the answer is 401, so settings are not readable before
    // sign-in.
    EXPECT_EQ(api.Get("/runtime/config/match_relay_ws_url").status, 401);
}

TEST(GameApiServerTest, OneLogLinePerRequestWithoutCredentials)
{
    ApiTestHarness api;
    const TestPlayer player = api.NewPlayer("Logged");
    api.Get("/me", player.token);
    api.Post("/presence", {{"state", "lobby"}}, player.token);
    api.Get("/missing", player.token);
    // A token of ordinary length that belongs to nobody: it must give 401 and still not show up in
    // the log.
    api.Get("/me", "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
    // %0A decodes to a line feed, which written as it is would split the entry in two, and the
    // space would make the text after it look like a status. Both are expected as '?', giving
    // "a?forged?200" followed by the real status 404.
    api.Get("/runtime/config/a%0Aforged 200", player.token);

    // Six lines: one for the guest sign-in made by NewPlayer and one for each of the five requests
    // above.
    const auto logs = api.Logs(6);
    ASSERT_EQ(logs.size(), 6u);
    // The path part takes no white space, so an entry always splits into four fields, as in "GET
    // /api/v1/me 200 0.42ms".
    const std::regex line(R"((GET|POST|DELETE) /api/v1/\S+ \d{3} \d+\.\d{2}ms)");
    // A line is written once its reply has gone out, so the next request's line may come first: match as a set.
    std::vector<std::string> expected = {"POST /api/v1/auth/guest 200", "GET /api/v1/me 200",
                                         "POST /api/v1/presence 200", "GET /api/v1/missing 404", "GET /api/v1/me 401",
                                         "GET /api/v1/runtime/config/a?forged?200 404"};
    for (std::size_t i = 0; i < logs.size(); ++i) {
        EXPECT_TRUE(std::regex_match(logs[i], line)) << logs[i];
        const auto match = std::find_if(expected.begin(), expected.end(), [&](const std::string& start) {
            return logs[i].rfind(start + " ", 0) == 0;
        });
        EXPECT_NE(match, expected.end()) << logs[i];
        // Each expectation is used up by one line. With six lines and six expectations, a
        // duplicated line finds no partner and fails, and the two /me requests must show up once
        // as 200 and once as 401.
        if (match != expected.end()) expected.erase(match);
        // The last entry is the first 32 characters of the unknown token, so a log line that held
        // only a shortened form of it would be caught too.
        for (const std::string& secret : {player.token, player.deviceSecret, player.deviceId, player.username,
                                          std::string("0123456789abcdef0123456789abcdef")}) {
            EXPECT_EQ(logs[i].find(secret), std::string::npos) << logs[i];
        }
    }
}

// Sends hand-written request lines without a token, so well-formed ones end in 401 and those with
// a control byte in the method end in 400.
TEST(GameApiServerTest, LogFieldsHoldNoControlCharacters)
{
    ApiTestHarness api;
    // One '?' replaces each control character or invalid byte. %C2%9B is a single control
    // character in two bytes and gives one '?', while %FF%E2%80 is three invalid bytes and gives
    // three. Valid text such as the accented letter in %C3%A9 is kept. When the method cannot be
    // read, method and path are both logged as "-".
    const struct {
        std::string requestLine;
        const char* logged; // the line's start
    } cases[] = {
        {"GET /api/v1/runtime/config/a%1B[31mred HTTP/1.1", "GET /api/v1/runtime/config/a?[31mred 401 "},
        {"GET /api/v1/runtime/config/%C2%9B31m HTTP/1.1", "GET /api/v1/runtime/config/?31m 401 "},
        {"GET /api/v1/runtime/config/%0D%0Aforged HTTP/1.1", "GET /api/v1/runtime/config/??forged 401 "},
        {"GET /api/v1/runtime/config/%FF%E2%80 HTTP/1.1", "GET /api/v1/runtime/config/??? 401 "},
        {"GET /api/v1/runtime/config/caf%C3%A9 HTTP/1.1", "GET /api/v1/runtime/config/caf\xC3\xA9 401 "},
        {"GE\x01T /api/v1/me HTTP/1.1", "- - 400 "},
        {"GET\x1b[2J /api/v1/me HTTP/1.1", "- - 400 "},
        {"G\tT /api/v1/me HTTP/1.1", "- - 400 "},
    };
    // A line is written just after its reply has gone out, so wait for each request's line before sending the
    // next one: otherwise the next request's line may come first.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        // A new connection for each case, so the bytes of a malformed request cannot affect how
        // the next one is read.
        Testing::HttpClient client("127.0.0.1", api.Host().Port());
        ASSERT_TRUE(client.Connect());
        ASSERT_TRUE(client.Send(c.requestLine + "\r\nHost: t\r\n\r\n"));
        // Status 0 means that no reply came; even a malformed request line must be answered.
        EXPECT_NE(client.Receive().status, 0) << c.logged;
        // The log accumulates over the loop, so case i waits for i + 1 lines and its own is the
        // last of them.
        const auto logs = api.Logs(i + 1);
        ASSERT_EQ(logs.size(), i + 1) << c.logged;
        const std::string& logged = logs[i];
        EXPECT_EQ(logged.rfind(c.logged, 0), 0u) << logged;
        for (std::size_t k = 0; k < logged.size(); ++k) {
            // Plain char may be signed, in which case the bytes of the accented letter would be
            // negative and fail the comparison with 0x20.
            const auto byte = static_cast<unsigned char>(logged[k]);
            EXPECT_TRUE(byte >= 0x20 && byte != 0x7f) << logged;
            // In UTF-8 the control characters U+0080 to U+009F are 0xC2 followed by 0x80 to 0x9F.
            // From 0xC2 0xA0 on the characters are no longer controls, so 0xC2 alone is not an
            // error.
            EXPECT_FALSE(byte == 0xc2 && k + 1 < logged.size() && static_cast<unsigned char>(logged[k + 1]) < 0xa0)
                << logged;
        }
    }
}

TEST(GameApiServerTest, BytesAfterTheJsonValueAre400)
{
    ApiTestHarness api;
    // A complete and valid sign-in body. A parser that stopped after the first value would accept
    // it and create an account, which the database comparison would reveal.
    const std::string guest =
        nlohmann::json{{"device_id", Crypto::RandomHex(16)}, {"device_secret", Crypto::RandomHex(32)}}.dump();
    // Built with an explicit length, because a zero byte inside a string literal would end the
    // text when it is converted to std::string.
    const std::string nul(1, '\0');
    const std::string before = api.DumpDatabase();
    for (const std::string& body : {guest + nul + "garbage", guest + nul, nul + guest, guest + " x", guest + "}",
                                    guest + guest}) {
        const auto reply = api.PostText("/auth/guest", body);
        EXPECT_EQ(reply.status, 400) << body;
        EXPECT_EQ(reply.body.value("error", ""), "invalid_json") << body;
    }
    EXPECT_EQ(api.DumpDatabase(), before);
    // White space after the value is fine.
    EXPECT_EQ(api.PostText("/auth/guest", guest + " \r\n\t ").status, 200);
}

// Writes a throwaway self-signed certificate and key for 127.0.0.1.
void WriteSelfSigned(const std::string& certPath, const std::string& keyPath)
{
    EVP_PKEY* key = EVP_RSA_gen(2048);
    X509* cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from one hour ago until one hour from now, in seconds, so the certificate is already
    // current when the server loads it.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer and subject are the same name, which together with signing by its own key makes the
    // certificate self-signed.
    X509_set_issuer_name(cert, name);
    // Comes after all fields are set, because the signature covers them; a later change would
    // invalidate it.
    X509_sign(cert, key, EVP_sha256());
    FILE* certFile = std::fopen(certPath.c_str(), "w");
    PEM_write_X509(certFile, cert);
    std::fclose(certFile);
    FILE* keyFile = std::fopen(keyPath.c_str(), "w");
    // No cipher and no password: the key is stored unencrypted, so the server can load it without
    // a passphrase.
    PEM_write_PrivateKey(keyFile, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(keyFile);
    // The certificate holds its own reference to the key, so both must be freed. The subject name
    // belongs to the certificate and is not freed separately.
    X509_free(cert);
    EVP_PKEY_free(key);
}

TEST(GameApiServerTest, ServesHttpsWhenGivenACertificate)
{
    // The random suffix keeps test runs that share the temporary folder from using each other's
    // files.
    const std::string dir = std::filesystem::temp_directory_path() / ("zor-tls-" + Crypto::RandomHex(6));
    std::filesystem::create_directories(dir);
    WriteSelfSigned(dir + "/cert.pem", dir + "/key.pem");
    {
        // The enclosing block destroys the harness before the second server is tried and before
        // the certificate folder is deleted.
        ServerOptions server;
        server.tlsCertPath = dir + "/cert.pem";
        server.tlsKeyPath = dir + "/key.pem";
        ApiTestHarness api({}, server);
        Testing::HttpClient client("127.0.0.1", api.Host().Port(), {.tls = true});
        const auto reply = client.Request("POST", "/api/v1/auth/guest",
                                          nlohmann::json{{"device_id", Crypto::RandomHex(16)},
                                                         {"device_secret", Crypto::RandomHex(32)},
                                                         {"username", "Secure"}}
                                              .dump(),
                                          {{"Content-Type", "application/json"}});
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(nlohmann::json::parse(reply.body)["user"]["username"], "Secure");
        // Plain HTTP is not served on the TLS port.
        EXPECT_EQ(api.Get("/me").status, 0);
    }
    ServerOptions broken;
    // The key file exists and the certificate file does not. Start-up must fail with an exception
    // and not fall back to plain HTTP.
    broken.tlsCertPath = dir + "/missing.pem";
    broken.tlsKeyPath = dir + "/key.pem";
    EXPECT_THROW(ApiTestHarness({}, broken), std::runtime_error);
    std::filesystem::remove_all(dir);
}

TEST(GameApiServerTest, ServesThePrivacyPageInTheAskedLanguage)
{
    ApiTestHarness api;
    struct Case {
        std::string target;
        int status;
        std::string lang;
    };
    // Unsupported languages fall back to English. "arx" shows that the whole value is compared and
    // not just its beginning, and "x=1&lang=ar" that other parameters are skipped. The page also
    // answers without the final slash, but nothing below it does.
    const std::vector<Case> cases = {
        {"/privacy/?lang=en", 200, "en"},      {"/privacy/?lang=ar", 200, "ar"},
        {"/privacy/?lang=tr", 200, "en"},      {"/privacy/", 200, "en"},
        {"/privacy?x=1&lang=ar", 200, "ar"},   {"/privacy/?lang=arx", 200, "en"},
        {"/privacy/other", 404, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        // SendTo uses the target as it stands, without the "/api/v1" prefix that Get adds.
        const auto reply = api.SendTo("GET", c.target, "", {});
        ASSERT_EQ(reply.status, c.status);
        if (c.status != 200) {
            continue;
        }
        EXPECT_EQ(reply.Header("Content-Type"), "text/html; charset=utf-8");
        EXPECT_NE(reply.raw.find("<html lang=\"" + c.lang + "\""), std::string::npos);
        // Expected for every language: the Arabic page must contain these English phrases as well.
        EXPECT_NE(reply.raw.find("Voice chat uses the microphone only after permission."), std::string::npos);
        EXPECT_NE(reply.raw.find("Account deletion"), std::string::npos);
    }
    EXPECT_EQ(api.SendTo("POST", "/privacy/", "{}", {{"Content-Type", "application/json"}}).status, 405);
    // The page is outside the game API: no token needed, and the API's paths are unchanged.
    EXPECT_EQ(api.Get("/privacy/").status, 404);
}

} // namespace
} // namespace Zor::Backend::Service
