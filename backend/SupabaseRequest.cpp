/*
 * Builds hosted-backend requests and turns a finished one into a QamDone report. A caller takes an
 * unsent request from New, may add headers, and hands ownership to Exchange. It gets the request
 * back only after success, so the reply can then be read.
 */
#include "backend/SupabaseRequest.h"

#include "backend/SupabaseRuntimeConfig.h"
#include "engine/net/Uri.h"

namespace Zor::Backend {

std::unique_ptr<QamRequest> SupabaseRequest::New(std::string_view method, std::string_view pathAndQuery,
                                                 const std::optional<std::string>& json,
                                                 const std::optional<std::string>& bearer, double timeoutSeconds) {
  // The base address ends without "/", so pathAndQuery must begin with one.
  auto request =
      std::make_unique<QamRequest>(std::string(method), SupabaseRuntimeConfig::ProjectUrl() + std::string(pathAndQuery));
  request->SetHeader("apikey", SupabaseRuntimeConfig::PublishableKey());
  if (bearer) request->SetHeader("Authorization", "Bearer " + *bearer);
  if (json) {
    request->SetHeader("Content-Type", "application/json");
    request->SetBody(*json);
  }
  request->SetTimeout(timeoutSeconds);
  return request;
}

engine::Task<std::unique_ptr<QamRequest>> SupabaseRequest::Exchange(std::unique_ptr<QamRequest> request, QamDone done,
                                                                    std::optional<std::string_view> fallback) {
  request->Send();
  co_await request->Wait();
  // On success done is left uncalled and the caller still owes the report; on failure the report
  // is made below, and the null tells the caller to stop.
  if (request->succeeded()) co_return std::move(request);
  QamReply::Finish(done, false,
                   fallback ? QamReply::FailureText(*request, *fallback) : QamReply::Capped(request->text()));
  co_return nullptr;
}

void SupabaseRequest::Report(const QamRequest& request, const QamDone& done) {
  const bool ok = request.succeeded();
  QamReply::Finish(done, ok, ok ? std::string() : QamReply::Capped(request.text()));
}

std::string SupabaseRequest::Escape(std::string_view value) { return engine::Uri::EscapeDataString(value); }

}  // namespace Zor::Backend
