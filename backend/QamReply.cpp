/*
 * Turns the end of a transfer into what clients work with: a done callback for Exchange,
 * exceptions for SendAsync. Both take their failure wording from FailureText.
 */
#include "backend/QamReply.h"

#include "backend/QamGameSession.h"
#include "engine/text/Text.h"

namespace Zor::Backend {

std::string QamReply::Capped(std::string_view text) { return engine::Utf16Left(text, MaxShownBody); }

std::string QamReply::FailureText(const QamRequest& request, std::string_view fixedText) {
  // Only the body is capped. A 500 with an empty body gives the client's "HTTP/1.1 500 Internal
  // Server Error"; a redirect without a body has neither text and gives fixedText.
  std::string body = request.text();
  if (!engine::IsBlank(body)) return Capped(body);
  std::string error = request.error();
  if (!engine::IsBlank(error)) return error;
  return std::string(fixedText);
}

QamDone QamReply::FailureOnly(std::function<void(const std::string&)> failed) {
  return [failed = std::move(failed)](bool ok, const std::string& text) {
    if (!ok && failed) failed(text);
  };
}

// On success done is not called: the caller reads the request and finishes it. The text behind
// fixedText must outlive the wait, as a literal does.
engine::Task<std::unique_ptr<QamRequest>> QamReply::Exchange(std::string path, std::string method, std::string body,
                                                             QamDone done, std::string_view fixedText) {
  if (!QamGameSession::IsAuthenticated()) {
    Finish(done, false, std::string(SessionUnavailable));
    co_return nullptr;
  }
  auto request = method.empty() ? QamGameSession::Get(path) : QamGameSession::JsonRequest(path, method, body);
  request->Send();
  co_await request->Wait();
  if (!request->succeeded()) {
    Finish(done, false, FailureText(*request, fixedText));
    co_return nullptr;
  }
  co_return std::move(request);
}

// The request is held by reference, so it must live until the task ends.
engine::Task<void> QamReply::SendAsync(QamRequest& request, engine::CancellationToken token) {
  request.Send();
  // The token is looked at only while the transfer runs; cancelling after its end changes nothing.
  while (!request.isDone()) {
    if (token.IsCancellationRequested()) {
      request.Abort();
      throw engine::OperationCanceled();
    }
    co_await engine::NextFrame();
  }
  // Must come before the general check, since a time-out is also not a success.
  if (request.timedOut()) throw engine::TimeoutError();
  if (!request.succeeded()) throw QamRequestError(FailureText(request, "QAM request failed."));
}

}  // namespace Zor::Backend
