#pragma once
// engine::RtcOperation: one asynchronous WebRTC operation (create an offer or answer, set a description) that a
// routine waits on. It ends, on the main thread, either with a description (for the create operations and for a
// local description: the description as set, with its candidates) or with the library's error message.
//
//   RtcOperation op = peer->CreateOffer();
//   co_await op;
//   if (op.isError()) Fail(op.error()); else Use(op.desc().sdp);
//
// Copies share one state. The implementation completes it from the main thread (WebRtc::Update hands the library's
// callbacks over); completing an ended operation again does nothing.
#include <memory>
#include <string>

#include "engine/core/Routine.h"
#include "engine/webrtc/RtcSessionDescription.h"

namespace engine {

class RtcOperation {
 public:
  /// A pending operation.
  RtcOperation();

  bool isDone() const { return state_->done; }
  /// True once it ended with an error.
  bool isError() const { return state_->done && state_->failed; }
  /// The library's message (empty unless isError).
  const std::string& error() const { return state_->error; }
  /// The resulting description (empty until done, and for remote descriptions).
  const RtcSessionDescription& desc() const { return state_->desc; }

  /// A wait that resumes once the operation has ended.
  WaitUntil Wait() const;
  // Awaiting the operation itself waits for it.
  bool await_ready() const noexcept { return state_->done; }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) {
    Wait().await_suspend(h);
  }
  void await_resume() const noexcept {}

  /// Ends it with a description (main thread).
  void Succeed(RtcSessionDescription desc = {}) const;
  /// Ends it with the library's message (main thread).
  void Fail(std::string message) const;

 private:
  struct State {
    bool done = false;
    bool failed = false;
    std::string error;
    RtcSessionDescription desc;
  };
  std::shared_ptr<State> state_;
};

}  // namespace engine
