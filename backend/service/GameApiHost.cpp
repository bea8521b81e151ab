#include "backend/service/GameApiHost.h"

#include "backend/service/GameApi.h"
#include "backend/service/GameApiServer.h"
#include "backend/service/HostedApi.h"
#include "backend/service/Schema.h"
#include "backend/service/SqliteDatabase.h"

#include <filesystem>

namespace Zor::Backend::Service {

GameApiHost::GameApiHost(HostOptions options, const Clock& clock, LogSink log) : options_(std::move(options))
{
    namespace fs = std::filesystem;
    const fs::path dataDir = options_.dataDir.empty() ? fs::path(".") : fs::path(options_.dataDir);
    fs::create_directories(dataDir);
    const fs::path db = options_.dbPath.empty() ? fs::path("game_api.sqlite3") : fs::path(options_.dbPath);
    dbPath_ = (db.is_absolute() ? db : dataDir / db).string();

    db_ = std::make_unique<SqliteDatabase>(dbPath_);
    Schema::Migrate(*db_);
    api_ = std::make_unique<GameApi>(*db_, clock, options_.service);
    if (options_.service.hosted.enabled) {
        hosted_ = std::make_unique<HostedApi>(*api_, *db_, clock, options_.service);
    }
    if (log) {
        api_->SetErrorLog([log](const std::string& line) { log("error: " + line); });
        if (hosted_) {
            hosted_->SetErrorLog([log](const std::string& line) { log("error: " + line); });
        }
    }
    server_ = std::make_unique<GameApiServer>(*api_, options_.server, std::move(log));
}

GameApiHost::~GameApiHost() { Stop(); }

int GameApiHost::Start() { return server_->Start(); }

void GameApiHost::Stop() { server_->Stop(); }

int GameApiHost::Port() const { return server_->Port(); }

} // namespace Zor::Backend::Service
