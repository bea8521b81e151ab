#pragma once

#include "backend/service/HostOptions.h"

#include <memory>
#include <string>

namespace Zor::Voice::Service {
class VoiceService;
}

namespace Zor::Backend::Service {

class Clock;
class Database;
class GameApi;
class GameApiServer;
class HostedApi;
class RelayServer;
class VoiceSquadDirectory;

// A complete service: opens (and migrates) the database, builds the API and serves it, with the match relay beside
// it when the options give a relay port. An unset "match_relay_ws_url" runtime setting then names the relay itself.
// With a voice port, it owns the voice service and serves it on a listener of its own.
class GameApiHost {
public:
    using LogSink = std::function<void(const std::string&)>;

    // Opens the database at once. Throws DatabaseError or std::filesystem::filesystem_error.
    GameApiHost(HostOptions options, const Clock& clock, LogSink log);
    ~GameApiHost();

    // Starts serving; returns the bound port. Throws std::runtime_error.
    int Start();
    void Stop();
    int Port() const;
    // The match relay while serving with a relay port, else null.
    RelayServer* Relay();
    // The voice service's port, or -1 when voice is not served.
    int VoicePort() const;

    GameApi& Api() { return *api_; }
    // The hosted mode's routes, or null when it is off.
    HostedApi* Hosted() { return hosted_.get(); }
    // The voice service, or null when it is off (no --voice-port).
    Voice::Service::VoiceService* Voice() { return voice_.get(); }
    Database& Db() { return *db_; }
    const std::string& DatabasePath() const { return dbPath_; }

private:
    HostOptions options_;
    std::string dbPath_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<GameApi> api_;
    std::unique_ptr<HostedApi> hosted_;
    std::unique_ptr<VoiceSquadDirectory> voiceDirectory_;
    std::unique_ptr<Voice::Service::VoiceService> voice_;
    std::unique_ptr<GameApiServer> server_;
};

} // namespace Zor::Backend::Service
