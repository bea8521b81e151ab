/*
 * Runs CommandLine::Parse on argument lists and checks what comes back. An accepted list must
 * yield options with each tested value in its own field and unit, a refused one no options and a
 * non-empty error, and --help neither options nor error. The settings-file test writes a temporary
 * file; otherwise the tests only pass strings in and share no state, so they can run in any order.
 * Certificate names such as c.pem are compared as plain strings, and no test creates files for
 * them.
 */
#include "backend/service/CommandLine.h"

#include "backend/service/Crypto.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

namespace Zor::Backend::Service {
namespace {

TEST(CommandLineTest, DefaultsServeLoopbackOn8080)
{
    // An empty argument list is valid: the server can start with no flags, reachable from its own
    // machine only and without TLS.
    const auto parsed = CommandLine::Parse({});
    ASSERT_TRUE(parsed.options);
    EXPECT_EQ(parsed.options->server.listenAddress, "127.0.0.1");
    EXPECT_EQ(parsed.options->server.port, 8080);
    EXPECT_TRUE(parsed.options->server.tlsCertPath.empty());
    EXPECT_LT(parsed.options->service.matchFillWindowMs, 8000);
}

TEST(CommandLineTest, FlagsAndSettingsFile)
{
    // The random suffix (6 bytes, so 12 hex digits) keeps test runs that share the temp directory
    // from writing to the same file.
    const auto file = std::filesystem::temp_directory_path() / ("zor-settings-" + Crypto::RandomHex(6));
    {
        // The inner block closes the stream, which flushes it, before Parse opens the file;
        // without it the lines could still sit in the buffer.
        std::ofstream out(file);
        // Covers the line forms a settings file may hold: a comment, a blank line, spaces around
        // '=', and a last line ending in CRLF.
        out << "# relay\nmatch_relay_ws_url = wss://relay/ws\n\nvoice_token_endpoint=https://voice/token\r\n";
    }
    // Mixes both spellings of a value, "--port=0" and "--data-dir /tmp/d". The key
    // voice_token_endpoint is set in the file and by --setting, so the precedence between the two
    // is tested as well.
    const auto parsed = CommandLine::Parse({"--listen", "0.0.0.0", "--port=0", "--data-dir", "/tmp/d", "--db", "x.db",
                                            "--settings-file", file.string(), "--setting",
                                            "voice_token_endpoint=https://other/t?a=b", "--tls-cert", "c.pem",
                                            "--tls-key", "k.pem", "--match-min-players", "4", "--match-fill-window",
                                            "2.5", "--room-max-age", "600", "--threads", "16", "--store-threads",
                                            "6", "--max-connections", "300", "--header-timeout", "2.5",
                                            "--idle-timeout=45"});
    // Removed before the first ASSERT, which would leave the test on failure and the file on disk.
    // The options hold their own values by then.
    std::filesystem::remove(file);
    ASSERT_TRUE(parsed.options) << parsed.error;
    const HostOptions& o = *parsed.options;
    EXPECT_EQ(o.server.listenAddress, "0.0.0.0");
    EXPECT_EQ(o.server.port, 0);
    EXPECT_EQ(o.dataDir, "/tmp/d");
    EXPECT_EQ(o.dbPath, "x.db");
    EXPECT_EQ(o.server.tlsCertPath, "c.pem");
    EXPECT_EQ(o.server.tlsKeyPath, "k.pem");
    EXPECT_EQ(o.server.threads, 16);
    EXPECT_EQ(o.server.storeThreads, 6);
    EXPECT_EQ(o.server.limits.maxConnections, 300u);
    // Durations are given in seconds and may have a fraction: 2.5 becomes 2500 ms here and in
    // matchFillWindowMs, and 600 becomes 600'000 for roomMaxAgeMs.
    EXPECT_EQ(o.server.limits.headerTimeout, std::chrono::milliseconds(2500));
    EXPECT_EQ(o.server.limits.idleTimeout, std::chrono::seconds(45));
    EXPECT_EQ(o.service.matchMinPlayers, 4);
    EXPECT_EQ(o.service.matchFillWindowMs, 2500);
    EXPECT_EQ(o.service.roomMaxAgeMs, 600'000);
    EXPECT_EQ(o.service.runtime.at("match_relay_ws_url"), " wss://relay/ws");
    // The --setting value wins over the file's. Only the first '=' splits key from value, so the
    // one in "?a=b" stays part of the value.
    EXPECT_EQ(o.service.runtime.at("voice_token_endpoint"), "https://other/t?a=b");
}

TEST(CommandLineTest, RefusedArguments)
{
    // One fault per list: numbers out of range or not numeric, a flag without its value, an
    // unknown flag, malformed settings, a certificate without its key, and a settings file that
    // can't be read. Zero is refused for counts and timeouts, though it is valid for --port.
    const std::vector<std::vector<std::string>> cases = {
        {"--port", "70000"},      {"--port", "x"},        {"--port"},
        {"--bogus", "1"},         {"--setting", "novalue"}, {"--setting", "bad key=1"},
        {"--tls-cert", "c.pem"},  {"--match-fill-window", "-1"}, {"--settings-file", "/nonexistent/zor"},
        {"--room-max-age", "0"},  {"--match-min-players", "0"},
        {"--threads", "0"},       {"--store-threads", "x"}, {"--max-connections", "0"},
        {"--header-timeout", "0"}, {"--idle-timeout", "-5"},
    };
    for (const auto& args : cases) {
        const auto parsed = CommandLine::Parse(args);
        EXPECT_FALSE(parsed.options) << args.front();
        EXPECT_FALSE(parsed.error.empty()) << args.front();
    }
    // Help also returns no options, so a caller tells it from a refusal by the empty error.
    const auto help = CommandLine::Parse({"--help"});
    EXPECT_FALSE(help.options);
    EXPECT_TRUE(help.error.empty());
}

TEST(CommandLineTest, HostedModeFlags)
{
    const auto off = CommandLine::Parse({});
    EXPECT_FALSE(off.options->service.hosted.enabled);
    EXPECT_EQ(off.options->service.hosted.publishableKey, "zor-local-publishable-key");

    const auto parsed = CommandLine::Parse({"--hosted", "--publishable-key", "pk-1", "--password-cost=15",
                                            "--auth-redirect", "com.example.other://cb", "--auth-test-identity",
                                            "tester@example.org", "--port", "0"});
    ASSERT_TRUE(parsed.options) << parsed.error;
    const HostedSettings& hosted = parsed.options->service.hosted;
    EXPECT_TRUE(hosted.enabled);
    EXPECT_EQ(hosted.publishableKey, "pk-1");
    EXPECT_EQ(hosted.passwordCostLog2, 15);
    // --auth-redirect adds to the built-in return address, which stays first, and does not replace
    // it.
    EXPECT_EQ(hosted.redirectAllowList,
              (std::vector<std::string>{"com.quorvane.zor://auth-callback", "com.example.other://cb"}));
    EXPECT_EQ(hosted.testIdentityEmail, "tester@example.org");

    // Password hashing runs on the store threads: hosted, they default to at least one per core.
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    EXPECT_EQ(off.options->server.storeThreads, 4);
    // hardware_concurrency may return 0 when the count is unknown; max then gives 4, the same as
    // without --hosted. On 16 cores it gives 16.
    EXPECT_EQ(parsed.options->server.storeThreads, std::max(4, cores));
    // An explicit --store-threads wins over the hosted default, even when it is lower.
    EXPECT_EQ(CommandLine::Parse({"--hosted", "--store-threads", "2"}).options->server.storeThreads, 2);

    // The first list names its type because nested braces alone give the loop nothing to deduce an
    // element type from. 3 and 21 lie just outside the 4-20 cost range; the last list combines the
    // test identity with an address that is not loopback.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--hosted=yes"}, {"--password-cost", "3"}, {"--password-cost", "21"},
          {"--publishable-key", " "}, {"--auth-test-identity", "nobody"},
          {"--listen", "0.0.0.0", "--auth-test-identity", "tester@example.org"}}) {
        const auto refused = CommandLine::Parse(args);
        EXPECT_FALSE(refused.options) << args.front();
        EXPECT_FALSE(refused.error.empty());
    }
}

TEST(CommandLineTest, VoiceFlags)
{
    const auto off = CommandLine::Parse({});
    ASSERT_TRUE(off.options);
    // voicePort is optional: unset means no voice service, while 0 is a set value that asks for a
    // kernel-chosen port. The comparison with 0 below therefore fails if the flag was dropped.
    EXPECT_FALSE(off.options->server.voicePort) << "voice is served only when asked";

    const auto own = CommandLine::Parse({"--voice-port", "0", "--voice-tls-cert", "v.pem", "--voice-tls-key", "vk.pem"});
    ASSERT_TRUE(own.options) << own.error;
    EXPECT_EQ(own.options->server.voicePort, 0);
    EXPECT_EQ(own.options->server.voiceTlsCertPath, "v.pem");
    EXPECT_EQ(own.options->server.voiceTlsKeyPath, "vk.pem");

    // Without a certificate of its own voice is accepted because the API has one. The voice path
    // stays empty, not filled with a copy, so code that reads the options has to apply the
    // fallback itself.
    const auto apis = CommandLine::Parse({"--voice-port=9443", "--tls-cert", "c.pem", "--tls-key", "k.pem"});
    ASSERT_TRUE(apis.options) << apis.error;
    EXPECT_EQ(apis.options->server.voicePort, 9443);
    EXPECT_TRUE(apis.options->server.voiceTlsCertPath.empty()) << "the API's certificate serves voice too";

    // The fallback goes to the API's certificate only: a pair given for voice must not show up in
    // the relay's fields.
    const auto both = CommandLine::Parse({"--relay-port", "0", "--voice-port", "0", "--voice-tls-cert", "v.pem",
                                          "--voice-tls-key", "vk.pem"});
    ASSERT_TRUE(both.options) << both.error;
    EXPECT_EQ(both.options->server.relayPort, 0);
    EXPECT_TRUE(both.options->server.relayTlsCertPath.empty()) << "voice's certificate is voice's alone";

    // The two lists with a bad port carry a complete API pair, so only the port can be the reason
    // for refusal. The others lack a certificate, lack its key, or give a voice pair with no voice
    // port to use it.
    const std::vector<std::vector<std::string>> refused = {
        {"--voice-port", "8443"},
        {"--voice-port", "65536", "--tls-cert", "c.pem", "--tls-key", "k.pem"},
        {"--voice-port", "-1", "--tls-cert", "c.pem", "--tls-key", "k.pem"},
        {"--voice-port", "1", "--voice-tls-cert", "v.pem"},
        {"--voice-tls-cert", "v.pem", "--voice-tls-key", "vk.pem"},
    };
    for (const auto& args : refused) {
        const auto parsed = CommandLine::Parse(args);
        EXPECT_FALSE(parsed.options) << args[1];
        EXPECT_FALSE(parsed.error.empty());
    }
    // The message has to name the certificate, since the port itself is valid and a general error
    // would not show what is missing.
    EXPECT_NE(CommandLine::Parse({"--voice-port", "8443"}).error.find("certificate"), std::string::npos);
}

TEST(CommandLineTest, RelayFlags)
{
    const auto off = CommandLine::Parse({});
    EXPECT_FALSE(off.options->server.relayPort);

    // The pair is given once with '=' and once as a separate argument; both forms have to reach
    // the relay's own fields.
    const auto own = CommandLine::Parse({"--relay-port", "0", "--relay-tls-cert=r.pem", "--relay-tls-key", "r.key"});
    ASSERT_TRUE(own.options) << own.error;
    EXPECT_EQ(own.options->server.relayPort, 0);
    EXPECT_EQ(own.options->server.relayTlsCertPath, "r.pem");
    EXPECT_EQ(own.options->server.relayTlsKeyPath, "r.key");

    const auto shared = CommandLine::Parse({"--relay-port=9443", "--tls-cert", "c.pem", "--tls-key", "k.pem"});
    ASSERT_TRUE(shared.options) << shared.error;
    EXPECT_EQ(shared.options->server.relayPort, 9443);
    EXPECT_TRUE(shared.options->server.relayTlsCertPath.empty());
    EXPECT_FALSE(shared.options->server.relay.localTest);

    const auto local = CommandLine::Parse({"--relay-port", "0", "--relay-local-test"});
    ASSERT_TRUE(local.options) << local.error;
    EXPECT_TRUE(local.options->server.relay.localTest);
    const auto localV6 = CommandLine::Parse({"--listen", "::1", "--relay-port", "0", "--relay-local-test"});
    EXPECT_TRUE(localV6.options) << localV6.error;

    // Covers ports on either side of 0-65535 and a missing one, half a certificate pair, and relay
    // flags without --relay-port. Local test mode is refused on addresses other than loopback, a
    // private network address included, and takes no value, so "=1" is an error.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--relay-port", "65536"}, {"--relay-port", "-1"}, {"--relay-port"},
          {"--relay-port", "0", "--relay-tls-cert", "r.pem"}, {"--relay-port", "0", "--relay-tls-key", "r.key"},
          {"--relay-tls-cert", "r.pem", "--relay-tls-key", "r.key"}, {"--relay-local-test"},
          {"--listen", "0.0.0.0", "--relay-port", "0", "--relay-local-test"},
          {"--listen", "192.168.1.4", "--relay-port", "0", "--relay-local-test"},
          {"--relay-port", "0", "--relay-local-test=1"}}) {
        const auto refused = CommandLine::Parse(args);
        EXPECT_FALSE(refused.options) << args.back();
        EXPECT_FALSE(refused.error.empty());
    }
}

} // namespace
} // namespace Zor::Backend::Service
