/*
 * Runs one I/O thread for an application's WebSocket clients and checks their time limits from a
 * frame hook. Clients are held as weak pointers, so registering one does not extend its life. At
 * teardown the hook goes first, then the clients are aborted, and last the worker gets up to two
 * seconds to finish.
 */
#include "engine/net/WebSocketService.h"

#include <stdexcept>

#include "engine/core/Application.h"
#include "engine/core/Time.h"
#include "engine/net/WebSocketIo.h"

namespace engine {

WebSocketIo::WebSocketIo() {
  std::promise<void> done;
  finished = done.get_future();
  // The work guard keeps run() from returning while nothing is queued. The promise is fulfilled
  // once run() returns, giving Shutdown a timed wait, which join() lacks.
  thread = std::thread([this, done = std::move(done)]() mutable {
    context.run();
    done.set_value();
  });
}

void WebSocketIo::Shutdown(double graceSeconds) {
  work.reset();
  if (!thread.joinable()) return;
  if (finished.valid() && finished.wait_for(std::chrono::duration<double>(graceSeconds)) != std::future_status::ready)
    context.stop();
  thread.join();
}

WebSocketService::WebSocketService() : io_(std::make_shared<WebSocketIo>()) {
  if (auto* app = Application::Current()) hookId_ = app->AddFrameHook(FramePhase::Input, [this] { CheckDeadlines(); });
}

WebSocketService::~WebSocketService() {
  if (hookId_ != 0)
    if (auto* app = Application::Current()) app->RemoveFrameHook(hookId_);
  std::vector<std::weak_ptr<WebSocketClient::Impl>> clients;
  {
    std::lock_guard lock(mutex_);
    clients.swap(clients_);
  }
  for (auto& weak : clients)
    if (auto client = weak.lock()) WebSocketAbortForShutdown(*client);
  io_->Shutdown(2.0);
}

WebSocketService& WebSocketService::Current() {
  auto* app = Application::Current();
  if (!app) throw std::logic_error("WebSocket clients need a running engine application.");
  return app->Service<WebSocketService>();
}

void WebSocketService::Register(std::weak_ptr<WebSocketClient::Impl> client) {
  std::lock_guard lock(mutex_);
  std::erase_if(clients_, [](auto& w) { return w.expired(); });
  clients_.push_back(std::move(client));
}

void WebSocketService::CheckDeadlines() {
  std::vector<std::shared_ptr<WebSocketClient::Impl>> live;
  {
    // Only the pointer copies need the mutex; the checks run after its release, so a Register call
    // made from one cannot deadlock.
    std::lock_guard lock(mutex_);
    for (auto& weak : clients_)
      if (auto client = weak.lock()) live.push_back(std::move(client));
  }
  if (live.empty()) return;
  const double now = Time::realtimeSinceStartup();
  for (auto& client : live) WebSocketCheckDeadlines(*client, now);
}

}  // namespace engine
