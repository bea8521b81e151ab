#pragma once

#include "backend/service/GameApiServer.h"
#include "backend/service/ServiceSettings.h"

#include <string>

namespace Zor::Backend::Service {

// Everything a running service is configured with.
struct HostOptions {
    ServerOptions server;
    ServiceSettings service;
    // Folder of the database file (created when missing).
    std::string dataDir = "zor-data";
    // Database file; empty: "game_api.sqlite3" in the data folder. A relative path is taken inside the data folder.
    std::string dbPath;
};

} // namespace Zor::Backend::Service
