/*
 * Ends an operation at most once: the first Succeed or Fail settles the shared state, and later
 * calls leave it alone.
 */
#include "engine/webrtc/RtcOperation.h"

namespace engine {

RtcOperation::RtcOperation() : state_(std::make_shared<State>()) {}

WaitUntil RtcOperation::Wait() const {
  // The lambda holds its own reference to the state, so the wait outlives this object.
  return WaitUntil([state = state_] { return state->done; });
}

void RtcOperation::Succeed(RtcSessionDescription desc) const {
  if (state_->done) return;
  state_->done = true;
  state_->desc = std::move(desc);
}

void RtcOperation::Fail(std::string message) const {
  if (state_->done) return;
  state_->done = true;
  state_->failed = true;
  state_->error = std::move(message);
}

}  // namespace engine
