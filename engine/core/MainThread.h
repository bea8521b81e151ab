#pragma once
// A queue of work that worker threads post for the main thread; drained inside each frame after Update.
#include <functional>
#include <thread>

namespace engine {

class MainThread {
 public:
  /// Posts work from any thread; it runs on the main thread in the next frame's drain.
  static void Post(std::function<void()> work);
  /// True on the thread that created the application.
  static bool IsMainThread();
  /// Runs everything posted so far (the application calls this once per frame).
  static void Drain();
  /// Number of items waiting.
  static std::size_t Pending();
  /// Counts work under way on other threads (requests, sockets) so test loops know to wait for it.
  static void BeginExternalWork();
  static void EndExternalWork();
  static int ExternalWork();
  /// Blocks the calling thread up to `seconds` of wall time until something is posted.
  static void WaitForPost(double seconds);
};

}  // namespace engine
