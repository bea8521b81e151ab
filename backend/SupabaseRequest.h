#pragma once
// SupabaseRequest: how every hosted-backend request is built. The URL is SupabaseRuntimeConfig::ProjectUrl() followed
// by the path and query; every request carries "apikey" with the publishable key, requests made for a signed-in user
// "Authorization: Bearer <token>", requests with a JSON body "Content-Type: application/json". The request is a
// QamRequest, so only a 2xx reply succeeds and redirects are never followed.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "backend/QamReply.h"
#include "backend/QamRequest.h"
#include "engine/core/Task.h"

namespace Zor::Backend {

class SupabaseRequest {
 public:
  /// A request (not sent). `json` none: no body and no content type. `bearer` none: no Authorization header (an
  /// empty token is still sent as "Bearer "). `timeoutSeconds` 0: no time-out.
  static std::unique_ptr<QamRequest> New(std::string_view method, std::string_view pathAndQuery,
                                         const std::optional<std::string>& json,
                                         const std::optional<std::string>& bearer, double timeoutSeconds);
  /// Sends the request and waits for it. A succeeded request is given back; a failed one reports done(false, text)
  /// and gives null, the text being the capped reply body, or with a fallback QamReply::FailureText(request,
  /// fallback).
  static engine::Task<std::unique_ptr<QamRequest>> Exchange(std::unique_ptr<QamRequest> request, QamDone done,
                                                            std::optional<std::string_view> fallback = std::nullopt);
  /// The result of a simple hosted operation: done(true, "") after a 2xx, else done(false, the reply body).
  static void Report(const QamRequest& request, const QamDone& done);
  /// A value escaped for a query string (RFC 3986 unreserved characters kept, every other byte %XX).
  static std::string Escape(std::string_view value);

  SupabaseRequest() = delete;
};

}  // namespace Zor::Backend
