#pragma once

#include "backend/service/HostOptions.h"

#include <memory>
#include <string>

namespace Zor::Backend::Service {

class Clock;
class Database;
class GameApi;
class GameApiServer;
class HostedApi;
class RelayServer;

// A complete service: opens (and migrates) the database, builds the API and serves it, with the match relay beside
// it when the options give a relay port. An unset "match_relay_ws_url" runtime setting then names the relay itself.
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

    GameApi& Api() { return *api_; }
    // The hosted mode's routes, or null when it is off.
    HostedApi* Hosted() { return hosted_.get(); }
    Database& Db() { return *db_; }
    const std::string& DatabasePath() const { return dbPath_; }

private:
    HostOptions options_;
    std::string dbPath_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<GameApi> api_;
    std::unique_ptr<HostedApi> hosted_;
    std::unique_ptr<GameApiServer> server_;
};

} // namespace Zor::Backend::Service
