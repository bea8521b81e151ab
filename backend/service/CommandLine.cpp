/*
 * Turns the server's argument list into HostOptions, or into a reason for refusing it. Parse walks
 * the arguments once and checks each value alone, then checks the combinations, since flags may
 * come in any order, and reads the settings file last. The relay and voice flags go through
 * SideListenerFlags, whose references write straight into the options being built. A refusal
 * carries a message and no options; a request for help carries neither.
 */
#include "backend/service/CommandLine.h"

#include "backend/service/Text.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <thread>

namespace Zor::Backend::Service {

namespace {

// Accepts only a whole decimal number: from_chars skips no leading spaces, the end check turns
// away "80x", and overflow comes back as an error. `out` may already hold an out-of-range number
// when this returns false, so read it only after true.
bool ParseInt(const std::string& text, long long low, long long high, long long& out)
{
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && out >= low && out <= high;
}

// Converts seconds, fractions included, to milliseconds: "1.5" gives 1500. `outMs` is left
// untouched on failure.
bool ParseSeconds(const std::string& text, std::int64_t& outMs)
{
    double seconds = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, seconds);
    // from_chars also reads "inf" and "nan", so finiteness is tested as well. The cap of 365 days
    // keeps the product well inside 64 bits.
    if (ec != std::errc() || ptr != end || !std::isfinite(seconds) || seconds < 0 || seconds > 86400.0 * 365) {
        return false;
    }
    outMs = static_cast<std::int64_t>(std::llround(seconds * 1000.0));
    return true;
}

// "KEY=VALUE" with a plain key; the value is kept as written.
bool SplitSetting(const std::string& text, std::string& key, std::string& value)
{
    // Only the first '=' separates, so "A=b=c" gives the key "A" and the value "b=c".
    const auto eq = text.find('=');
    if (eq == std::string::npos) {
        return false;
    }
    key = Text::Trim(text.substr(0, eq));
    value = text.substr(eq + 1);
    return Text::IsPlainId(key, 1, 128);
}

// 127.0.0.0/8, "localhost" or "::1".
bool IsLoopback(const std::string& address)
{
    return address == "localhost" || address == "::1" || address == "[::1]" || address.rfind("127.", 0) == 0;
}

// A listener beside the API's, set by --NAME-port N (0: kernel-chosen), --NAME-tls-cert FILE and --NAME-tls-key FILE.
struct SideListenerFlags {
    std::string name;
    // Unset means the port flag was not given, which differs from 0. This and the two paths refer
    // to fields of the options being parsed, so those options must outlive this object.
    std::optional<int>& port;
    std::string& tlsCertPath;
    std::string& tlsKeyPath;

    bool Owns(const std::string& flag) const
    {
        return flag == "--" + name + "-port" || flag == "--" + name + "-tls-cert" || flag == "--" + name + "-tls-key";
    }

    // Takes one of its own flags (Owns); false when the port is not a number from 0 to 65535.
    bool Take(const std::string& flag, const std::string& value) const
    {
        // Whatever is neither the certificate nor the key flag is read as the port, so Owns must
        // have accepted the flag first.
        long long number = 0;
        if (flag == "--" + name + "-tls-cert") {
            tlsCertPath = value;
        } else if (flag == "--" + name + "-tls-key") {
            tlsKeyPath = value;
        } else if (!ParseInt(value, 0, 65535, number)) {
            return false;
        } else {
            port = static_cast<int>(number);
        }
        return true;
    }

    // Why the flags given do not go together, or empty.
    std::string Check() const
    {
        // The two differ in emptiness exactly when one was given without the other.
        if (tlsCertPath.empty() != tlsKeyPath.empty()) {
            return fmt::format("--{0}-tls-cert and --{0}-tls-key go together", name);
        }
        // A port without a certificate passes here; Parse adds the stricter rule for voice.
        if (!tlsCertPath.empty() && !port) {
            return fmt::format("--{0}-tls-cert and --{0}-tls-key need --{0}-port", name);
        }
        return {};
    }
};

} // namespace

// Nothing ties this text to the flags Parse knows, so a flag added there has to be added here by
// hand.
std::string CommandLine::Usage()
{
    return "usage: zor-server [--listen ADDR] [--port N] [--data-dir DIR] [--db FILE] [--threads N]\n"
           "                  [--store-threads N] [--max-connections N] [--header-timeout SECONDS]\n"
           "                  [--idle-timeout SECONDS] [--setting KEY=VALUE]... [--settings-file FILE]\n"
           "                  [--tls-cert FILE --tls-key FILE] [--match-min-players N]\n"
           "                  [--match-fill-window SECONDS] [--room-max-age SECONDS]\n"
           "                  [--hosted [--publishable-key KEY] [--password-cost LOG2N] [--auth-redirect URL]...\n"
           "                   [--auth-test-identity EMAIL]]\n"
           "                  [--relay-port N [--relay-tls-cert FILE --relay-tls-key FILE] [--relay-local-test]]\n"
           "                  [--voice-port N [--voice-tls-cert FILE --voice-tls-key FILE]]\n";
}

// Stops at the first fault. A flag given again replaces its earlier value, except --auth-redirect,
// which collects, and --setting, which replaces per key.
CommandLine::Result CommandLine::Parse(const std::vector<std::string>& args)
{
    HostOptions options;
    // Held apart from the runtime settings until the file has been read, so that the command line
    // wins.
    std::map<std::string, std::string> flagSettings;
    std::string settingsFile;
    std::vector<std::string> redirects;
    // Tells a chosen thread count from the default, because hosted mode raises only the default.
    bool storeThreadsGiven = false;
    // Both objects write into `options`, so they are declared after it and must not be used once
    // it has been moved out.
    const SideListenerFlags relay{"relay", options.server.relayPort, options.server.relayTlsCertPath,
                                  options.server.relayTlsKeyPath};
    const SideListenerFlags voice{"voice", options.server.voicePort, options.server.voiceTlsCertPath,
                                  options.server.voiceTlsKeyPath};
    const auto refuse = [](std::string why) { return Result{std::nullopt, std::move(why)}; };

    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string flag = args[i];
        std::optional<std::string> inlineValue;
        // Accepts "--flag=value" beside "--flag value". The split is at the first '=', so
        // "--setting=A=b" leaves "A=b" whole for SplitSetting.
        if (const auto eq = flag.find('='); flag.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = flag.substr(eq + 1);
            flag = flag.substr(0, eq);
        }
        if (flag == "--help" || flag == "-h") {
            return Result{std::nullopt, {}};
        }
        // The flags without a value are handled before one is fetched; otherwise they would
        // swallow the next argument.
        if (flag == "--hosted") {
            if (inlineValue) {
                return refuse("--hosted takes no value");
            }
            options.service.hosted.enabled = true;
            continue;
        }
        if (flag == "--relay-local-test") {
            if (inlineValue) {
                return refuse("--relay-local-test takes no value");
            }
            options.server.relay.localTest = true;
            continue;
        }
        std::string value;
        if (inlineValue) {
            value = *inlineValue;
        } else if (i + 1 < args.size()) {
            // The next argument is taken whatever it looks like, so a value may begin with '-'.
            // Advancing `i` keeps it from being read as a flag.
            value = args[++i];
        } else {
            return refuse(fmt::format("{} needs a value", flag));
        }
        long long number = 0;
        if (flag == "--listen") {
            options.server.listenAddress = value;
        } else if (flag == "--port") {
            if (!ParseInt(value, 0, 65535, number)) {
                return refuse("--port takes a number from 0 to 65535");
            }
            options.server.port = static_cast<int>(number);
        } else if (flag == "--data-dir") {
            options.dataDir = value;
        } else if (flag == "--db") {
            options.dbPath = value;
        } else if (flag == "--threads") {
            if (!ParseInt(value, 1, 256, number)) {
                return refuse("--threads takes a number from 1 to 256");
            }
            options.server.threads = static_cast<int>(number);
        } else if (flag == "--store-threads") {
            if (!ParseInt(value, 1, 256, number)) {
                return refuse("--store-threads takes a number from 1 to 256");
            }
            options.server.storeThreads = static_cast<int>(number);
            storeThreadsGiven = true;
        } else if (flag == "--max-connections") {
            if (!ParseInt(value, 1, 1'000'000, number)) {
                return refuse("--max-connections takes a number from 1 to 1000000");
            }
            options.server.limits.maxConnections = static_cast<std::size_t>(number);
        } else if (flag == "--header-timeout" || flag == "--idle-timeout") {
            std::int64_t ms = 0;
            // Zero is tested after rounding, so "0.0004", which becomes 0 ms, is refused too.
            if (!ParseSeconds(value, ms) || ms == 0) {
                return refuse(fmt::format("{} takes seconds (more than 0)", flag));
            }
            (flag == "--header-timeout" ? options.server.limits.headerTimeout : options.server.limits.idleTimeout) =
                std::chrono::milliseconds(ms);
        } else if (flag == "--setting") {
            std::string key;
            std::string setting;
            if (!SplitSetting(value, key, setting)) {
                return refuse("--setting takes KEY=VALUE with a key of letters, digits, '_' or '-'");
            }
            flagSettings[key] = setting;
        } else if (flag == "--settings-file") {
            settingsFile = value;
        } else if (flag == "--tls-cert") {
            options.server.tlsCertPath = value;
        } else if (flag == "--tls-key") {
            options.server.tlsKeyPath = value;
        } else if (flag == "--match-min-players") {
            if (!ParseInt(value, 1, 64, number)) {
                return refuse("--match-min-players takes a number from 1 to 64");
            }
            options.service.matchMinPlayers = static_cast<int>(number);
        } else if (flag == "--match-fill-window") {
            // Unlike the timeouts, a window of 0 is accepted.
            if (!ParseSeconds(value, options.service.matchFillWindowMs)) {
                return refuse("--match-fill-window takes seconds (0 or more)");
            }
        } else if (flag == "--room-max-age") {
            if (!ParseSeconds(value, options.service.roomMaxAgeMs) || options.service.roomMaxAgeMs == 0) {
                return refuse("--room-max-age takes seconds (more than 0)");
            }
        } else if (const SideListenerFlags* side = relay.Owns(flag) ? &relay : voice.Owns(flag) ? &voice : nullptr) {
            // Take fails only for the port flag, so the message can speak of a port number.
            if (!side->Take(flag, value)) {
                return refuse(fmt::format("{} takes a number from 0 to 65535", flag));
            }
        } else if (flag == "--publishable-key") {
            if (Text::IsBlank(value)) {
                return refuse("--publishable-key takes a key");
            }
            options.service.hosted.publishableKey = value;
        } else if (flag == "--password-cost") {
            // The number is an exponent: 4 stands for a cost of 16, 20 for 1048576.
            if (!ParseInt(value, 4, 20, number)) {
                return refuse("--password-cost takes log2 of the scrypt cost, from 4 to 20");
            }
            options.service.hosted.passwordCostLog2 = static_cast<int>(number);
        } else if (flag == "--auth-redirect") {
            if (Text::IsBlank(value)) {
                return refuse("--auth-redirect takes an address");
            }
            redirects.push_back(value);
        } else if (flag == "--auth-test-identity") {
            if (value.find('@') == std::string::npos) {
                return refuse("--auth-test-identity takes an e-mail address");
            }
            options.service.hosted.testIdentityEmail = value;
        } else {
            return refuse(fmt::format("unknown flag {}", flag));
        }
    }
    // Decided after the loop, as --hosted and --store-threads may come in either order.
    // hardware_concurrency may return 0 when the count is unknown; the max then keeps the default.
    if (options.service.hosted.enabled && !storeThreadsGiven) {
        // A password sign-in holds its store thread for one scrypt run: one thread per core lets every core hash.
        options.server.storeThreads =
            std::max(options.server.storeThreads, static_cast<int>(std::thread::hardware_concurrency()));
    }
    // Appended, so entries already in the list stay.
    if (!redirects.empty()) {
        options.service.hosted.redirectAllowList.insert(options.service.hosted.redirectAllowList.end(),
                                                         redirects.begin(), redirects.end());
    }
    // Waits until all flags are read, since --listen may follow the flag it restricts.
    if (!options.service.hosted.testIdentityEmail.empty() && !IsLoopback(options.server.listenAddress)) {
        return refuse("--auth-test-identity signs anyone in: it is refused unless --listen is a loopback address");
    }
    if (options.server.relay.localTest && (!options.server.relayPort || !IsLoopback(options.server.listenAddress))) {
        return refuse("--relay-local-test lets connections in without a token: it needs --relay-port and is refused "
                      "unless --listen is a loopback address");
    }
    if (options.server.tlsCertPath.empty() != options.server.tlsKeyPath.empty()) {
        return refuse("--tls-cert and --tls-key go together");
    }
    for (const SideListenerFlags* side : {&relay, &voice}) {
        if (std::string why = side->Check(); !why.empty()) {
            return refuse(std::move(why));
        }
    }
    // Voice may fall back on the API's certificate. Both pairs are known to be complete by now, so
    // looking at the certificate paths alone is enough.
    if (options.server.voicePort && options.server.voiceTlsCertPath.empty() && options.server.tlsCertPath.empty()) {
        return refuse("--voice-port needs a certificate: --voice-tls-cert and --voice-tls-key, or the API's "
                      "--tls-cert and --tls-key (the voice client speaks only https)");
    }
    if (!settingsFile.empty()) {
        std::ifstream file(settingsFile);
        if (!file) {
            return refuse(fmt::format("cannot read settings file {}", settingsFile));
        }
        std::string line;
        // Counts blank and comment lines too, so the number in a refusal matches the line in the
        // file.
        for (int number = 1; std::getline(file, line); ++number) {
            // getline cuts at '\n' only; the '\r' of a Windows line ending would otherwise become
            // part of the value.
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            // The trimmed copy only decides whether to skip. The line itself is split, so " KEY= a
            // " gives the key "KEY" and the value " a " with its spaces.
            const std::string trimmed = Text::Trim(line);
            if (trimmed.empty() || trimmed.front() == '#') {
                continue;
            }
            std::string key;
            std::string setting;
            if (!SplitSetting(line, key, setting)) {
                return refuse(fmt::format("{}:{}: expected KEY=VALUE", settingsFile, number));
            }
            // A later line with the same key replaces the earlier one.
            options.service.runtime[key] = setting;
        }
    }
    // Applied after the file: with "A=1" in the file and --setting A=2, the result is "2".
    for (auto& [key, setting] : flagSettings) {
        options.service.runtime[key] = setting;
    }
    return Result{std::move(options), {}};
}

} // namespace Zor::Backend::Service
