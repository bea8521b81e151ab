#pragma once
// The reply conventions shared by every game-API client: the completion callback, the failure text and the reading
// of reply records.
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "backend/QamRequest.h"
#include "engine/core/Task.h"

namespace Zor::Backend {

/// Completion of a callback client: ok and a text (the result, or the failure reason).
using QamDone = std::function<void(bool ok, const std::string& text)>;

/// What a task client's failed transfer throws: the message is the failure text of the request.
class QamRequestError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class QamReply {
 public:
  /// The longest reply body, in UTF-16 code units, that a failure text carries (longer bodies are cut without
  /// splitting a surrogate pair).
  static constexpr std::size_t MaxShownBody = 200;
  /// What callers get when the session is not authenticated.
  static constexpr std::string_view SessionUnavailable = "QAM session unavailable.";

  /// The failure text of a failed transfer: the reply body when not blank (capped), else the HTTP client's error text
  /// when not blank, else `fixedText`.
  static std::string FailureText(const QamRequest& request, std::string_view fixedText);
  /// The text, capped to MaxShownBody UTF-16 code units.
  static std::string Capped(std::string_view text);
  /// Calls done when it is set.
  static void Finish(const QamDone& done, bool ok, const std::string& text) {
    if (done) done(ok, text);
  }
  /// A failure callback (may be empty) as a done(ok, text) that passes on only failures.
  static QamDone FailureOnly(std::function<void(const std::string&)> failed);

  /// The send-and-check step of the callback clients: without a game session finishes done with
  /// "QAM session unavailable." and sends nothing; otherwise sends a game-API request (a GET when `method` is
  /// empty, else a JSON request with `body`) and waits for it. A failed transfer finishes done with its failure text
  /// (`fixedText` as the last resort). Returns the succeeded request, or null when done was finished.
  static engine::Task<std::unique_ptr<QamRequest>> Exchange(std::string path, std::string method, std::string body,
                                                            QamDone done, std::string_view fixedText);
  /// The sender of the task clients: sends the request and yields to the next frame until it has ended. A cancelled
  /// token aborts it and throws engine::OperationCanceled; a transfer that ran out of its own time throws
  /// engine::TimeoutError; any other failed transfer throws QamRequestError with its failure text ("QAM request
  /// failed." when it has neither body nor error text).
  static engine::Task<void> SendAsync(QamRequest& request, engine::CancellationToken token = {});

  QamReply() = delete;
};

}  // namespace Zor::Backend
