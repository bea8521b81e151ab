/*
 * Assembles the service from its options: database, API, optional hosted routes and voice, and the
 * server in front of them. Later parts hold references to earlier ones, so the header's member
 * order matters: destruction runs backwards and removes the server first. The constructor only
 * prepares; Start opens the listeners and Stop closes them.
 */
#include "backend/service/GameApiHost.h"

#include "backend/service/GameApi.h"
#include "backend/service/GameApiServer.h"
#include "backend/service/HostedApi.h"
#include "backend/service/RelayServer.h"
#include "backend/service/Schema.h"
#include "backend/service/SqliteDatabase.h"
#include "backend/service/Text.h"
#include "backend/service/VoiceSquadDirectory.h"
#include "voice/service/VoiceService.h"

#include <filesystem>

namespace Zor::Backend::Service {

namespace {

// The runtime setting the clients read the relay's address from.
constexpr std::string_view kRelayUrlSetting = "match_relay_ws_url";

} // namespace

GameApiHost::GameApiHost(HostOptions options, const Clock& clock, LogSink log) : options_(std::move(options))
{
    namespace fs = std::filesystem;
    const fs::path dataDir = options_.dataDir.empty() ? fs::path(".") : fs::path(options_.dataDir);
    fs::create_directories(dataDir);
    const fs::path db = options_.dbPath.empty() ? fs::path("game_api.sqlite3") : fs::path(options_.dbPath);
    // A relative database path is taken from the data directory and an absolute one as it stands.
    // With both options empty the result is "./game_api.sqlite3".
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
    if (options_.server.voicePort) {
        voiceDirectory_ = std::make_unique<VoiceSquadDirectory>(*api_);
        voice_ = std::make_unique<Voice::Service::VoiceService>(*voiceDirectory_, Voice::Service::VoiceServiceSettings{},
                                                                log);
    }
    // `log` is moved away here, so anything else that needs it has to take its copy above this
    // line.
    server_ = std::make_unique<GameApiServer>(*api_, options_.server, std::move(log), hosted_.get());
    if (voice_) {
        server_->ServeVoice(*voice_);
    }
    server_->SetBeforeServing([this](GameApiServer& server) {
        // Before any request is served: the settings are read without a lock once serving starts.
        if (!server.Relay()) {
            return;
        }
        // operator[] adds an empty entry when the setting is absent, so absent and blank are
        // handled alike. An address that was configured stays. GameApi refers to this same options
        // object and sees the change.
        std::string& relayUrl = options_.service.runtime[std::string(kRelayUrlSetting)];
        if (Text::IsBlank(relayUrl)) {
            relayUrl = server.Relay()->Url();
        }
    });
}

GameApiHost::~GameApiHost() { Stop(); }

int GameApiHost::Start()
{
    // The server goes first: if it throws, the voice service has not been started.
    const int port = server_->Start();
    if (voice_) {
        voice_->Start();
    }
    return port;
}

void GameApiHost::Stop()
{
    // The listeners close before the voice service they pass requests to.
    server_->Stop();
    if (voice_) {
        voice_->Stop();
    }
}

int GameApiHost::Port() const { return server_->Port(); }

RelayServer* GameApiHost::Relay() { return server_->Relay(); }

int GameApiHost::VoicePort() const { return server_->VoicePort(); }

} // namespace Zor::Backend::Service
