/*
 * Sends each log entry to stderr and to the registered listeners. Info, Warning, Error, Assert and
 * the two exception calls only shape their arguments; Write does the delivery. Listeners and
 * console settings live in one LogState behind a mutex, which Write holds just long enough to take
 * a snapshot.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <mutex>
#include <typeinfo>
#include <vector>

#include "engine/core/Object.h"

namespace engine {
namespace {

struct LogState {
  std::recursive_mutex mutex;
  std::vector<std::pair<std::uint64_t, LogListener>> listeners;
  std::uint64_t nextId = 1;
  bool console = true;
  LogType consoleMinimum = LogType::Log;
};

LogState& State() {
  // Built on first use, so logging works even from another file's static initialiser; the language
  // makes that first call thread-safe.
  static LogState state;
  return state;
}

// The console's filter order, by name (the kinds' numbers are not an order).
int Severity(LogType t) {
  switch (t) {
    case LogType::Log: return 0;
    case LogType::Warning: return 1;
    case LogType::Error:
    case LogType::Assert:
    case LogType::Exception: return 2;
  }
  return 2;
}

}  // namespace

std::string_view Log::TypeName(LogType type) {
  switch (type) {
    case LogType::Log: return "Log";
    case LogType::Warning: return "Warning";
    case LogType::Error: return "Error";
    case LogType::Assert: return "Assert";
    case LogType::Exception: return "Exception";
  }
  return "Log";
}

void Log::Write(LogType type, std::string_view message, std::string_view stackTrace, const Object* context) {
  auto& s = State();
  std::vector<LogListener> listeners;
  bool console;
  LogType minimum;
  {
    // Copies are taken so that listeners run without the lock: one may log or add a listener
    // without disturbing the loop below. A listener removed by another thread meanwhile can still
    // get this entry.
    std::lock_guard lock(s.mutex);
    listeners.reserve(s.listeners.size());
    for (auto& [id, l] : s.listeners) listeners.push_back(l);
    console = s.console;
    minimum = s.consoleMinimum;
  }
  // With a minimum of Warning, Error passes (2 >= 1) and Log does not (0 < 1), although their enum
  // values are 0 and 3. Listeners are not filtered.
  if (console && Severity(type) >= Severity(minimum)) {
    std::string line;
    if (type != LogType::Log) {
      line += "[";
      line += TypeName(type);
      line += "] ";
    }
    line += message;
    if (context) {
      line += " (";
      line += context->name();
      line += ")";
    }
    line += "\n";
    // The line is assembled first and written in one call, so that lines from several threads do
    // not mix piecemeal.
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  for (auto& l : listeners) {
    try {
      l(message, stackTrace, type);
    } catch (...) {
      // A listener that throws must not take the logging thread down.
    }
  }
}

void Log::Info(std::string_view m, const Object* c) { Write(LogType::Log, m, {}, c); }
void Log::Warning(std::string_view m, const Object* c) { Write(LogType::Warning, m, {}, c); }
void Log::Error(std::string_view m, const Object* c) { Write(LogType::Error, m, {}, c); }
void Log::Assert(std::string_view m, const Object* c) { Write(LogType::Assert, m, {}, c); }

void Log::Exception(const std::exception& e, std::string_view where, const Object* c) {
  // Gives the dynamic type, because std::exception is polymorphic; the spelling of the name
  // depends on the compiler.
  std::string msg = typeid(e).name();
  msg += ": ";
  msg += e.what();
  std::string stack;
  if (!where.empty()) {
    stack = "at ";
    stack += where;
  }
  Write(LogType::Exception, msg, stack, c);
}

void Log::CurrentException(std::string_view where, const Object* c) {
  try {
    // Rethrows the exception being handled to recover its type. Outside a catch block there is
    // none, and a bare throw ends the program through std::terminate.
    throw;
  } catch (const std::exception& e) {
    Exception(e, where, c);
  } catch (...) {
    std::string stack;
    if (!where.empty()) stack = std::string("at ") + std::string(where);
    Write(LogType::Exception, "unknown exception", stack, c);
  }
}

std::uint64_t Log::AddListener(LogListener listener) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  // Ids start at 1 and are not reused after a removal, so a stale id cannot remove a newer
  // listener; an unknown one removes nothing.
  auto id = s.nextId++;
  s.listeners.emplace_back(id, std::move(listener));
  return id;
}

void Log::RemoveListener(std::uint64_t id) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  std::erase_if(s.listeners, [id](auto& p) { return p.first == id; });
}

void Log::SetConsoleEnabled(bool enabled) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.console = enabled;
}

void Log::SetConsoleMinimum(LogType type) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.consoleMinimum = type;
}

}  // namespace engine
