/*
 * Turns HTTP requests into calls on a voice service and its replies into JSON responses. Make
 * builds a router with a refusal callback and one catch-all route, and both build their response
 * with JsonReply.
 */
#include "backend/service/VoiceRoutes.h"

#include "voice/service/VoiceService.h"

#include <boost/beast/http/field.hpp>
#include <nlohmann/json.hpp>

namespace Zor::Backend::Service {

namespace http = boost::beast::http;

namespace {

HttpResponse JsonReply(int status, std::string body)
{
    HttpResponse response;
    response.result(static_cast<unsigned>(status));
    response.set(http::field::content_type, "application/json; charset=utf-8");
    response.body() = std::move(body);
    return response;
}

std::string RefusalText(int status)
{
    switch (status) {
    case 404: return "Unknown path.";
    case 413: return "Request body too large.";
    case 431: return "Request header too large.";
    case 503: return "The voice service is busy.";
    // A status without a text of its own is told apart only by class: 500 gives "The voice service
    // failed.", 400 gives "The request was refused."
    default: return status >= 500 ? "The voice service failed." : "The request was refused.";
    }
}

} // namespace

HttpRouter VoiceRoutes::Make(Voice::Service::VoiceService& voice)
{
    HttpRouter router;
    router.SetRefusal([](int status) {
        return JsonReply(status, nlohmann::json{{"ok", false}, {"error", RefusalText(status)}}.dump());
    });
    // The handler holds voice by reference, so the service must outlive the router and whatever
    // serves requests through it.
    router.Add("", HttpRouter::Runs::OnStorePool, [&voice](const HttpRequest& request, const std::string& path) {
        const Voice::Service::VoiceReply reply = voice.Handle(Voice::Service::VoiceRequest{
            std::string(request.method_string()), path,
            Voice::Service::VoiceService::BearerOf(request[http::field::authorization]), request.body()});
        return JsonReply(reply.status, reply.body);
    });
    return router;
}

} // namespace Zor::Backend::Service
