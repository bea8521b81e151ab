#include "voice/CloudflareSfuSignalingClient.h"

#include "backend/QamJson.h"
#include "backend/QamRequest.h"
#include "backend/SupabaseSession.h"
#include "engine/net/HttpService.h"
#include "engine/text/Text.h"

namespace Zor::Voice {
namespace {

using Backend::SupabaseSession;

void Report(const CloudflareSfuSignalingClient::Failed& failed, const std::string& message) {
  if (failed) failed(message);
}

/// Why a request may not be sent, or none.
std::optional<std::string_view> Refusal(const CloudflareSfuSignalingClient& client) {
  if (!client.IsConfigured()) return CloudflareSfuSignalingClient::NotConfigured;
  if (!SupabaseSession::IsSignedIn()) return CloudflareSfuSignalingClient::NotSignedIn;
  return std::nullopt;
}

/// The request every post sends; the token is read now, so a refreshed token is used from the next request on.
std::unique_ptr<Backend::QamRequest> BuildRequest(const std::string& url, std::string json) {
  auto request = std::make_unique<Backend::QamRequest>("POST", url);
  request->SetBody(std::move(json));
  request->SetHeader("Content-Type", "application/json");
  request->SetHeader("Authorization", "Bearer " + SupabaseSession::AccessToken());
  request->SetTimeout(CloudflareSfuSignalingClient::kTimeoutSeconds);
  return request;
}

}  // namespace

void CloudflareSfuSignalingClient::Configure(std::optional<std::string_view> value) {
  std::string trimmed = engine::Trim(value.value_or(std::string_view()));
  while (!trimmed.empty() && trimmed.back() == '/') trimmed.pop_back();
  endpoint = std::move(trimmed);
}

bool CloudflareSfuSignalingClient::IsConfigured() const {
  return !engine::IsBlank(endpoint) && engine::StartsWithIgnoreCase(endpoint, "https://");
}

template <class Body>
engine::Routine CloudflareSfuSignalingClient::Post(std::string path, const Body& body, Success success,
                                                   Failed failed) {
  if (auto refused = Refusal(*this)) {
    Report(failed, std::string(*refused));
    co_return;
  }
  auto request = BuildRequest(endpoint + path, Backend::QamJson::Write(body));
  request->Send();
  co_await request->Wait();
  if (request->succeeded()) {
    auto parsed = Backend::QamJson::Read<SignalResponse>(request->text());
    request.reset();
    if (parsed.error) {
      Report(failed, std::string(InvalidPrefix) + *parsed.error);
    } else if (!parsed.record) {
      Report(failed, std::string(EmptyResponse));
    } else if (!engine::IsBlank(parsed.record->error)) {
      Report(failed, parsed.record->error);
    } else if (success) {
      success(*parsed.record);
    }
    co_return;
  }
  // A failed transfer or an error status: the body as it came (a JSON error object unparsed), else the client's text.
  std::string text = request->text();
  if (engine::IsBlank(text)) text = request->error();
  request.reset();
  Report(failed, text);
}

engine::Routine CloudflareSfuSignalingClient::Join(std::string squadId, std::string offerSdp, Success success,
                                                   Failed failed) {
  // Records are named before the wait (GCC 12 mishandles aggregate temporaries inside co_await).
  const JoinBody body{std::move(squadId), std::move(offerSdp)};
  co_await Post("/join", body, std::move(success), std::move(failed));
}

engine::Routine CloudflareSfuSignalingClient::Sync(std::string squadId, std::string sessionId, Success success,
                                                   Failed failed) {
  const SyncBody body{std::move(squadId), std::move(sessionId)};
  co_await Post("/sync", body, std::move(success), std::move(failed));
}

engine::Routine CloudflareSfuSignalingClient::Renegotiate(std::string squadId, std::string sessionId,
                                                          std::string answerSdp, Success success, Failed failed) {
  const RenegotiateBody body{std::move(squadId), std::move(sessionId), std::move(answerSdp)};
  co_await Post("/renegotiate", body, std::move(success), std::move(failed));
}

engine::Routine CloudflareSfuSignalingClient::Leave(std::string squadId, std::string sessionId) {
  SendLeave(squadId, sessionId);
  co_return;
}

bool CloudflareSfuSignalingClient::SendLeave(const std::string& squadId, const std::string& sessionId) const {
  if (Refusal(*this)) return false;
  // Dispatched to the engine's HTTP service, which keeps the transfer until it ends: the leave goes out even when
  // this component (and every routine on it) is destroyed in the same frame.
  const auto request = BuildRequest(endpoint + "/leave", Backend::QamJson::Write(LeaveBody{squadId, sessionId}));
  engine::HttpRequestOptions options;
  options.method = request->method();
  options.url = request->url();
  options.headers = request->headers();
  options.body = request->body().value_or("");
  options.timeoutSeconds = request->timeoutSeconds();
  engine::HttpService::Current().Start(std::move(options), [](const engine::HttpResponse&) {});
  return true;
}

template engine::Routine CloudflareSfuSignalingClient::Post(std::string, const JoinBody&, Success, Failed);
template engine::Routine CloudflareSfuSignalingClient::Post(std::string, const SyncBody&, Success, Failed);
template engine::Routine CloudflareSfuSignalingClient::Post(std::string, const RenegotiateBody&, Success, Failed);
template engine::Routine CloudflareSfuSignalingClient::Post(std::string, const LeaveBody&, Success, Failed);

}  // namespace Zor::Voice
