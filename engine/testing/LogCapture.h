#pragma once
// engine::testing::LogCapture: records every log entry while it lives (thread-safe), for tests where a log line is
// the behaviour.
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"

namespace engine::testing {

struct LogEntry {
  std::string message;
  std::string stackTrace;
  LogType type;
};

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogEntry> entries() const;
  /// True when some entry's message contains `text` (of the kind, when given).
  bool Contains(std::string_view text) const;
  bool Contains(std::string_view text, LogType type) const;
  /// Number of entries of a kind.
  int Count(LogType type) const;
  /// Number of entries whose message contains `text`.
  int CountContaining(std::string_view text) const;
  void Clear();
  /// All messages joined by newlines (for failure output).
  std::string Dump() const;

 private:
  mutable std::mutex mutex_;
  std::vector<LogEntry> entries_;
  std::uint64_t id_;
};

}  // namespace engine::testing
