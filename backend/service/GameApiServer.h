#pragma once

#include "backend/service/HttpLimits.h"
#include "networking/relay/RelaySettings.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Zor::Voice::Service {
class VoiceService;
}

namespace Zor::Backend::Service {

class GameApi;
class HostedApi;
class RelayServer;
class ServerCore;

// How the HTTP server listens; defaults written at the field.
struct ServerOptions {
    std::string listenAddress = "127.0.0.1";
    // 0: a port chosen by the kernel (Start returns it).
    int port = 8080;
    // HTTPS when both are set (PEM files); plain HTTP otherwise.
    std::string tlsCertPath;
    std::string tlsKeyPath;
    // Io threads: they serve every connection; none waits on the store.
    int threads = 8;
    // Threads that run the route handlers and their store queries.
    int storeThreads = 4;
    // Time-outs, the connection cap and the body limit.
    HttpLimits limits;
    // The match relay's port on the same address; none: no relay; 0: a port chosen by the kernel.
    std::optional<int> relayPort;
    // wss with these PEM files; both empty: the API's certificate; plain ws when neither is set.
    std::string relayTlsCertPath;
    std::string relayTlsKeyPath;
    // The relay's limits and timings.
    Networking::Relay::RelaySettings relay;
    // The voice service's port on the same address; none: voice is not served; 0: a port chosen by the kernel.
    std::optional<int> voicePort;
    // Its PEM files; both empty: the API's certificate. Voice is served over HTTPS only.
    std::string voiceTlsCertPath;
    std::string voiceTlsKeyPath;
};

// Serves the game API over HTTP(S) under "/api/v1" on a ServerCore (io threads for the connections, the store
// pool for the handlers), and writes one log line per request: method, path, status and time taken. Headers,
// queries and bodies are never logged. Requests the HTTP layer refuses get the API's JSON error form.
// With a HostedApi it also serves "/auth/v1", "/rest/v1" and "/functions/v1" on the same listener, also on the
// store pool (password hashing there keeps the io threads free). With a relay port, the match relay is a further
// listener of the same core (RelayServer); with a voice port and a voice service, so is voice (VoiceRoutes).
class GameApiServer {
public:
    using LogSink = std::function<void(const std::string&)>;

    // Runs once every listener is bound, just before serving starts (to publish bound addresses).
    using BeforeServing = std::function<void(GameApiServer& server)>;

    // `hosted` may be null (hosted mode off); it must outlive the server.
    GameApiServer(GameApi& api, ServerOptions options, LogSink log, HostedApi* hosted = nullptr);
    ~GameApiServer();
    GameApiServer(const GameApiServer&) = delete;
    GameApiServer& operator=(const GameApiServer&) = delete;

    // Binds the port and starts serving on the io threads; returns the bound port. Connections are accepted
    // from the moment it returns. Throws std::runtime_error when the port or TLS files are unusable.
    int Start();
    // Stops serving (requests in flight are answered) and waits for the threads; safe to call twice.
    void Stop();
    int Port() const { return port_; }
    bool Secure() const;
    void SetBeforeServing(BeforeServing hook) { beforeServing_ = std::move(hook); }
    // The match relay while serving with a relay port, else null.
    RelayServer* Relay() { return relay_.get(); }
    // Serves `voice` on its own listener of the same core from Start when `voicePort` is set (call before
    // Start; Start throws std::runtime_error when voice has no certificate); its bound port, or -1.
    void ServeVoice(Voice::Service::VoiceService& voice) { voice_ = &voice; }
    int VoicePort() const { return voicePort_; }

private:
    GameApi& api_;
    HostedApi* hosted_;
    const ServerOptions options_;
    LogSink log_;
    BeforeServing beforeServing_;
    std::unique_ptr<ServerCore> core_;
    std::unique_ptr<RelayServer> relay_;
    int port_ = 0;
    Voice::Service::VoiceService* voice_ = nullptr;
    int voicePort_ = -1;
};

} // namespace Zor::Backend::Service
