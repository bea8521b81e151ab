#include "backend/QamReply.h"

#include "engine/text/Text.h"

namespace Zor::Backend {

std::string QamReply::Capped(std::string_view text) { return engine::Utf16Left(text, MaxShownBody); }

std::string QamReply::FailureText(const QamRequest& request, std::string_view fixedText) {
  std::string body = request.text();
  if (!engine::IsBlank(body)) return Capped(body);
  std::string error = request.error();
  if (!engine::IsBlank(error)) return error;
  return std::string(fixedText);
}

engine::Task<void> QamReply::SendAsync(QamRequest& request, engine::CancellationToken token) {
  request.Send();
  while (!request.isDone()) {
    if (token.IsCancellationRequested()) {
      request.Abort();
      throw engine::OperationCanceled();
    }
    co_await engine::NextFrame();
  }
  if (request.timedOut()) throw engine::TimeoutError();
  if (!request.succeeded()) throw QamRequestError(FailureText(request, "QAM request failed."));
}

}  // namespace Zor::Backend
