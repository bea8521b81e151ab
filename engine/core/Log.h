#pragma once
// The engine log: kinds Log, Warning, Error, Assert and Exception, an optional context object, a default sink
// (stderr) that can be switched off, and thread-safe listeners called on the logging thread.
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

class Object;

/// The kind of a log entry, numbered as the platform numbers them (stored and filtered by these values). The numbers
/// are not a severity order: compare kinds by name.
enum class LogType {
  Error = 0,     ///< missing set-up or a failed operation
  Assert = 1,    ///< a broken assumption
  Warning = 2,   ///< a recoverable problem
  Log = 3,       ///< ordinary information
  Exception = 4  ///< a caught exception
};

/// A listener receives (message, stack trace or empty, kind) on the thread that logged.
using LogListener = std::function<void(std::string_view message, std::string_view stackTrace, LogType type)>;

class Log {
 public:
  /// Logs an information line.
  static void Info(std::string_view message, const Object* context = nullptr);
  /// Logs a warning.
  static void Warning(std::string_view message, const Object* context = nullptr);
  /// Logs an error.
  static void Error(std::string_view message, const Object* context = nullptr);
  /// Logs a failed assertion.
  static void Assert(std::string_view message, const Object* context = nullptr);
  /// Logs a caught exception with its message; `where` names what threw (may be empty).
  static void Exception(const std::exception& e, std::string_view where = {}, const Object* context = nullptr);
  /// Logs the current exception (inside a catch block) of any type.
  static void CurrentException(std::string_view where = {}, const Object* context = nullptr);
  /// Logs a line of the given kind.
  static void Write(LogType type, std::string_view message, std::string_view stackTrace = {},
                    const Object* context = nullptr);

  /// Adds a listener; returns its id. Thread-safe.
  static std::uint64_t AddListener(LogListener listener);
  /// Removes a listener by id. Thread-safe; a listener may not remove itself while being called.
  static void RemoveListener(std::uint64_t id);
  /// Switches the stderr sink on or off (on by default; tests switch it off).
  static void SetConsoleEnabled(bool enabled);
  /// Sets the lowest kind the console sink prints (default Log): Log, then Warning, then Error, Assert and Exception
  /// alike.
  static void SetConsoleMinimum(LogType type);
  /// Text name of a kind ("Log", "Warning", ...).
  static std::string_view TypeName(LogType type);
};

}  // namespace engine
