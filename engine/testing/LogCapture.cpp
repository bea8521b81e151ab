/*
 * Copies log messages into a list that tests can search, count and print. The constructor
 * registers a listener and the destructor removes it; between them, the listener and every query
 * take the same mutex, so logging from other threads can go on during a query.
 */
#include "engine/testing/LogCapture.h"

namespace engine::testing {

LogCapture::LogCapture() {
  // The listener captures this object's address, which is why it must be removed before the
  // members are destroyed.
  id_ = Log::AddListener([this](std::string_view m, std::string_view st, LogType t) {
    std::lock_guard lock(mutex_);
    // The views are copied into strings so that entries do not depend on the caller's buffers.
    entries_.push_back({std::string(m), std::string(st), t});
  });
}

LogCapture::~LogCapture() { Log::RemoveListener(id_); }

std::vector<LogEntry> LogCapture::entries() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, so the caller can walk it without the lock.
  return entries_;
}

bool LogCapture::Contains(std::string_view text) const {
  std::lock_guard lock(mutex_);
  for (auto& e : entries_)
    if (e.message.find(text) != std::string::npos) return true;
  return false;
}

bool LogCapture::Contains(std::string_view text, LogType type) const {
  std::lock_guard lock(mutex_);
  for (auto& e : entries_)
    if (e.type == type && e.message.find(text) != std::string::npos) return true;
  return false;
}

int LogCapture::Count(LogType type) const {
  std::lock_guard lock(mutex_);
  int n = 0;
  for (auto& e : entries_) n += e.type == type ? 1 : 0;
  return n;
}

int LogCapture::CountContaining(std::string_view text) const {
  std::lock_guard lock(mutex_);
  int n = 0;
  for (auto& e : entries_) n += e.message.find(text) != std::string::npos ? 1 : 0;
  return n;
}

void LogCapture::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

std::string LogCapture::Dump() const {
  std::lock_guard lock(mutex_);
  std::string out;
  for (auto& e : entries_) {
    out += "[";
    out += Log::TypeName(e.type);
    out += "] ";
    out += e.message;
    out += "\n";
  }
  return out;
}

}  // namespace engine::testing
