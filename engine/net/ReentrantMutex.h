#pragma once
// engine::ReentrantMutex: a mutex the owning thread may lock again (each lock matched by an unlock). Meets
// Lockable, so std::lock_guard / std::unique_lock / std::scoped_lock work with it.
#include <mutex>

namespace engine {

class ReentrantMutex {
 public:
  void lock() { mutex_.lock(); }
  bool try_lock() { return mutex_.try_lock(); }
  void unlock() { mutex_.unlock(); }

 private:
  std::recursive_mutex mutex_;
};

}  // namespace engine
