/*
 * Holds the latest link per application, seeded from the command line when the state is
 * constructed. Calls from other threads are re-posted, so the state changes on the main thread.
 */
#include "engine/os/DeepLinks.h"

#include <stdexcept>

#include "engine/core/Application.h"
#include "engine/core/MainThread.h"
#include "engine/os/Platform.h"

namespace engine {
namespace {

struct DeepLinkState {
  DeepLinkState() : url(Platform::ArgumentValue("--deep-link")) {}
  std::string url;
  Event<const std::string&> activated;
};

DeepLinkState& State() {
  auto* app = Application::Current();
  if (!app) throw std::logic_error("Deep links need a running engine application.");
  return app->Service<DeepLinkState>();
}

}  // namespace

std::string DeepLinks::absoluteUrl() { return State().url; }

Event<const std::string&>& DeepLinks::activated() { return State().activated; }

void DeepLinks::Activate(std::string url) {
  if (!MainThread::IsMainThread()) {
    MainThread::Post([url = std::move(url)]() mutable { DeepLinks::Activate(std::move(url)); });
    return;
  }
  auto& s = State();
  // Stored before the event is raised, so a handler that reads absoluteUrl() already sees the new
  // link.
  s.url = url;
  s.activated.Raise(url);
}

}  // namespace engine
