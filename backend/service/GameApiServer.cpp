/*
 * Connects HTTP to the game API. Start builds a router that sends path prefixes to the game API,
 * the privacy page or the hosted routes, and opens the API, voice and relay listeners on one
 * shared ServerCore. The handlers only translate between HTTP messages and the request and reply
 * types of the services. Stop takes the relay down before the core, after which Start can build
 * everything anew.
 */
#include "backend/service/GameApiServer.h"

#include "backend/service/GameApi.h"
#include "backend/service/HostedApi.h"
#include "backend/service/PrivacyPage.h"
#include "backend/service/RelayServer.h"
#include "backend/service/ServerCore.h"
#include "backend/service/Text.h"
#include "backend/service/VoiceRoutes.h"

#include <boost/beast/http/field.hpp>

#include <cctype>
#include <stdexcept>

namespace Zor::Backend::Service {

namespace http = boost::beast::http;

namespace {

// Takes the token from the "Authorization" header. A missing header, another scheme or a scheme
// without a token all give an empty string, which GameApi treats as not signed in. The scheme is
// compared without regard to case, so "BEARER abc" gives "abc".
std::string BearerToken(const HttpRequest& request)
{
    const std::string_view header = request[http::field::authorization];
    constexpr std::string_view kScheme = "bearer ";
    // "bearer " has 7 characters, so a header of 7 or fewer has no room for a token. The check
    // also keeps header[i] in bounds in the loop below.
    if (header.size() <= kScheme.size()) {
        return {};
    }
    for (std::size_t i = 0; i < kScheme.size(); ++i) {
        // std::tolower is undefined for negative values, which a plain char may have for bytes
        // above 127; hence the cast.
        if (std::tolower(static_cast<unsigned char>(header[i])) != kScheme[i]) {
            return {};
        }
    }
    return Text::Trim(header.substr(kScheme.size()));
}

// Names the refusals that the router's callback answers without a handler's reply. A status not
// listed falls back by class: 502 gives "internal_error", 405 gives "request_refused".
std::string ErrorCodeFor(int status)
{
    switch (status) {
    case 400: return "bad_request";
    case 404: return "not_found";
    case 413: return "body_too_large";
    case 415: return "unsupported_encoding";
    case 431: return "header_too_large";
    case 501: return "not_implemented";
    case 503: return "server_busy";
    default: return status >= 500 ? "internal_error" : "request_refused";
    }
}

HttpResponse Json(int status, const nlohmann::json& body)
{
    HttpResponse response;
    response.result(static_cast<unsigned>(status));
    response.set(http::field::content_type, "application/json; charset=utf-8");
    // Texts taken from the request path may hold invalid UTF-8; they are replaced, never a failure.
    response.body() = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return response;
}

// A hosted-mode request as HostedApi takes it: the decoded path, the query as sent, the credential headers.
HttpResponse Hosted(HostedApi& hosted, const HttpRequest& request, const std::string& path)
{
    HostedReply reply;
    // Unknown hosted paths get an error in the hosted form, with "code" and "message" and without
    // the "ok" of the game API.
    if (!HostedApi::Serves(path)) {
        reply = HostedReply{404, nlohmann::json{{"code", "not_found"}, {"message", "Unknown path."}}.dump(), ""};
    } else {
        const std::string_view target = request.target();
        // The query is cut from the raw target because the path passed in is already decoded.
        // "/a?x=1&y=2" gives "x=1&y=2"; without a question mark the query is empty.
        const auto mark = target.find('?');
        reply = hosted.Handle(HostedRequest{std::string(request.method_string()), path,
                                            mark == std::string_view::npos ? std::string()
                                                                           : std::string(target.substr(mark + 1)),
                                            std::string(request["apikey"]), BearerToken(request),
                                            std::string(request["Prefer"]), request.body()});
    }
    HttpResponse response;
    response.result(static_cast<unsigned>(reply.status));
    // A reply without a body gets no content type either.
    if (!reply.body.empty()) {
        response.set(http::field::content_type, "application/json; charset=utf-8");
        response.body() = std::move(reply.body);
    }
    if (!reply.location.empty()) {
        response.set(http::field::location, reply.location);
    }
    return response;
}

// A further listener on the API's address and limits: with its own PEM files when both are given, else the API's.
HttpListener::Options BesideApi(const ServerOptions& api, int port, const std::string& tlsCertPath,
                                const std::string& tlsKeyPath)
{
    // Certificate and key are chosen as a pair. If only one of the listener's own files is given,
    // both of the API's are used, so a certificate is never combined with a key from the other
    // pair.
    const bool own = !tlsCertPath.empty() && !tlsKeyPath.empty();
    return HttpListener::Options{api.listenAddress, port, own ? tlsCertPath : api.tlsCertPath,
                                 own ? tlsKeyPath : api.tlsKeyPath, api.limits};
}

} // namespace

GameApiServer::GameApiServer(GameApi& api, ServerOptions options, LogSink log, HostedApi* hosted)
    : api_(api), hosted_(hosted), options_(std::move(options)), log_(std::move(log))
{
}

GameApiServer::~GameApiServer() { Stop(); }

// Both files are needed; one alone does not count as TLS.
bool GameApiServer::Secure() const { return !options_.tlsCertPath.empty() && !options_.tlsKeyPath.empty(); }

// Opens the listeners, then starts the threads, and returns the API's port. A call while already
// running changes nothing and returns the same port.
int GameApiServer::Start()
{
    if (core_) {
        return port_;
    }
    HttpRouter router;
    router.SetRefusal([](int status) {
        // "code" is the hosted routes' name for "error".
        return Json(status, {{"ok", false},
                             {"error", ErrorCodeFor(status)},
                             {"code", ErrorCodeFor(status)},
                             {"message", status == 404 ? "Unknown path." : "The request was refused."}});
    });
    // Runs on the store pool because handlers work with the database, which would hold up the io
    // threads. The base address is cut off first, so "/api/v1/friends" reaches GameApi as
    // "/friends".
    router.Add(GameApi::kBasePath, HttpRouter::Runs::OnStorePool,
               [this](const HttpRequest& request, const std::string& path) {
                   const ApiReply reply =
                       api_.Handle(ApiRequest{std::string(request.method_string()),
                                              path.substr(std::string_view(GameApi::kBasePath).size()),
                                              BearerToken(request), request.body()});
                   return Json(reply.status, reply.body);
               });
    // The privacy page the lobby opens in the browser; "?lang=" picks its language.
    router.Add(std::string(PrivacyPage::kPath), HttpRouter::Runs::OnIoThread,
               [](const HttpRequest& request, const std::string& path) {
                   HttpResponse response;
                   // Only the page itself is served, with or without the closing slash; a deeper
                   // path such as "/privacy/x" is 404.
                   if (path != "/privacy" && path != "/privacy/") {
                       return Json(404, {{"ok", false}, {"error", "not_found"}, {"message", "Unknown path."}});
                   }
                   if (request.method() != http::verb::get && request.method() != http::verb::head) {
                       return Json(405, {{"ok", false}, {"error", "method_not_allowed"}, {"message", "Use GET."}});
                   }
                   const std::string_view target = request.target();
                   const auto mark = target.find('?');
                   response.result(http::status::ok);
                   response.set(http::field::content_type, "text/html; charset=utf-8");
                   // Only the query is handed to LanguageOf, and without a question mark an empty
                   // one, so the page is rendered in either case.
                   response.body() = PrivacyPage::Render(
                       PrivacyPage::LanguageOf(mark == std::string_view::npos ? std::string_view()
                                                                              : target.substr(mark + 1)));
                   return response;
               });
    if (hosted_) {
        for (const char* prefix : {"/auth/v1", "/rest/v1", "/functions/v1"}) {
            // The handler uses the HostedApi through a plain pointer, so its owner has to keep it
            // alive until the server has stopped.
            router.Add(prefix, HttpRouter::Runs::OnStorePool,
                       [this](const HttpRequest& request, const std::string& path) {
                           return Hosted(*hosted_, request, path);
                       });
        }
    }

    // The core stays in a local until every listener is open. If a later one throws, for example
    // because its port is taken, the local is destroyed with the listeners opened so far, and
    // core_ stays null, so Start can be tried again.
    auto core = std::make_unique<ServerCore>(ServerCore::Options{options_.threads, options_.storeThreads});
    HttpListener& listener = core->AddHttpListener(
        HttpListener::Options{options_.listenAddress, options_.port, options_.tlsCertPath, options_.tlsKeyPath,
                              options_.limits},
        std::move(router), log_);
    // Asked of the listener rather than copied from the options, since the bound port can differ
    // from the requested one, as with port 0.
    port_ = listener.Port();
    int voicePort = -1;
    if (voice_ && options_.voicePort) {
        // The voice client speaks only https: without a certificate of its own or the API's, voice does not start.
        HttpListener::Options voice =
            BesideApi(options_, *options_.voicePort, options_.voiceTlsCertPath, options_.voiceTlsKeyPath);
        // Checked after the fallback to the API's files, so voice is refused only when neither
        // source gives a full pair.
        if (voice.tlsCertPath.empty() || voice.tlsKeyPath.empty()) {
            throw std::runtime_error("the voice service needs a certificate (--voice-tls-cert and --voice-tls-key, "
                                     "or the API's --tls-cert and --tls-key)");
        }
        voicePort = core->AddHttpListener(std::move(voice), VoiceRoutes::Make(*voice_), log_).Port();
    }
    // Last: nothing may throw once the relay holds on to the core.
    if (options_.relayPort) {
        relay_ = std::make_unique<RelayServer>(
            *core, api_, api_.Time(),
            RelayServer::Options{
                BesideApi(options_, *options_.relayPort, options_.relayTlsCertPath, options_.relayTlsKeyPath),
                options_.relay},
            log_);
    }
    core_ = std::move(core);
    voicePort_ = voicePort;
    // The callback runs between building and serving: relay_ is already set, so Relay() answers,
    // but the core's threads have not been started. It may therefore still change settings that
    // are later read without a lock.
    if (beforeServing_) {
        beforeServing_(*this);
    }
    if (relay_) {
        relay_->Start();
    }
    core_->Start();
    return port_;
}

// Each step checks its pointer, so Stop may be called before Start or twice, as happens when the
// destructor follows an explicit call.
void GameApiServer::Stop()
{
    if (relay_) {
        relay_->Stop();
    }
    if (core_) {
        core_->Stop();
    }
    // The relay's timer and sockets belong to the core's io threads: gone before the core is.
    relay_.reset();
    // Clearing core_ is also what lets the next Start run, since Start returns early while it is
    // set.
    core_.reset();
    voicePort_ = -1;
}

} // namespace Zor::Backend::Service
