/*
 * Carries work from library threads to the main thread and feeds local audio tracks, with one
 * WebRtcState per application. Connections post closures to the mailbox; Step, which Update calls
 * every frame, first feeds the tracks and then runs what was posted.
 */
#include "engine/webrtc/WebRtc.h"

#include <deque>
#include <mutex>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/webrtc/GstPeerConnection.h"

namespace engine {
namespace {

class QueueMailbox final : public WebRtc::Mailbox {
 public:
  void Post(std::function<void()> work) override {
    if (!work) return;
    const std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
  }
  std::deque<std::function<void()>> Take() {
    const std::lock_guard lock(mutex_);
    // Empties the queue in one go, so the closures run without the lock and may post again; such
    // work waits for the next Take.
    return std::exchange(queue_, {});
  }
  std::size_t Size() const {
    const std::lock_guard lock(mutex_);
    return queue_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
};

struct WebRtcState {
  std::shared_ptr<QueueMailbox> mailbox = std::make_shared<QueueMailbox>();
  WebRtc::Factory factory;
  // Weak references: being fed does not keep a track alive.
  std::vector<std::weak_ptr<AudioStreamTrack>> fed;
  int fedFrame = -1;
};

WebRtcState* S() {
  Application* app = Application::Current();
  return app ? &app->Service<WebRtcState>() : nullptr;
}

}  // namespace

std::shared_ptr<RtcPeerConnection> WebRtc::CreatePeerConnection(const RtcConfiguration& configuration) {
  WebRtcState* s = S();
  if (s && s->factory) {
    // A factory that returns null falls through to the GStreamer connection.
    if (auto connection = s->factory(configuration)) return connection;
  }
  return GstPeerConnection::Create(configuration);
}

void WebRtc::SetFactory(Factory factory) {
  if (WebRtcState* s = S()) s->factory = std::move(factory);
}

Routine WebRtc::Update() {
  while (true) {
    Step();
    co_await NextFrame();
  }
}

void WebRtc::Step() {
  WebRtcState* s = S();
  if (!s) return;
  // Several updates may run in one frame; only the first feeds, while each of them runs posted
  // work.
  if (s->fedFrame != Time::frameCount()) {
    s->fedFrame = Time::frameCount();
    std::erase_if(s->fed, [](const std::weak_ptr<AudioStreamTrack>& weak) {
      auto track = weak.lock();
      if (!track || track->stopped()) return true;
      track->Feed();
      return false;
    });
  }
  for (auto& work : s->mailbox->Take()) {
    // Caught per closure, so one that throws does not cost the rest of the batch.
    try {
      work();
    } catch (...) {
      Log::CurrentException("WebRTC update");
    }
  }
}

std::shared_ptr<WebRtc::Mailbox> WebRtc::CurrentMailbox() {
  WebRtcState* s = S();
  if (s) return s->mailbox;
  // With no application, the caller still gets a mailbox to post to, but no Step takes from it.
  return std::make_shared<QueueMailbox>();
}

std::size_t WebRtc::Pending() {
  WebRtcState* s = S();
  return s ? s->mailbox->Size() : 0;
}

void WebRtc::FeedEveryFrame(const std::shared_ptr<AudioStreamTrack>& track) {
  WebRtcState* s = S();
  if (!s || !track) return;
  for (const auto& weak : s->fed)
    if (weak.lock() == track) return;
  s->fed.push_back(track);
}

}  // namespace engine
