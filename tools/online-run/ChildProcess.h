#pragma once
// ChildProcess: one program started with posix_spawn (no shell), its standard output and error written to files.
// It is stopped only by its own pid: SIGTERM, then SIGKILL after a grace time. The destructor stops a child that is
// still running and reaps it.
#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace Zor::Tools {

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  /// Starts `args` (the program's path first) with stdout and stderr into the given files; false (and `error` set)
  /// when it could not be started.
  bool Start(const std::vector<std::string>& args, const std::string& stdoutPath, const std::string& stderrPath,
             std::string& error);
  /// As above, with `environment` ("NAME=value" entries) as the child's whole environment.
  bool Start(const std::vector<std::string>& args, const std::vector<std::string>& environment,
             const std::string& stdoutPath, const std::string& stderrPath, std::string& error);
  /// This process's environment without the variables whose names start with one of `prefixes`, plus `extra`
  /// ("NAME=value"; a later entry replaces an earlier one of the same name).
  static std::vector<std::string> InheritedEnvironment(const std::vector<std::string>& dropPrefixes,
                                                       const std::vector<std::string>& extra);
  pid_t pid() const { return pid_; }
  /// True while started and not yet reaped.
  bool Running();
  /// Waits until the child has ended or `until` has passed; its exit status when it ended (128 + signal when killed).
  std::optional<int> WaitUntil(std::chrono::steady_clock::time_point until);
  /// Sends `signal` to this child only (nothing once it was reaped).
  void Signal(int signal);
  /// SIGTERM, up to `grace` for it to end, then SIGKILL; reaps it. Its exit status.
  int Stop(std::chrono::milliseconds grace = std::chrono::milliseconds(5000));
  /// The exit status once reaped.
  std::optional<int> ExitStatus() const { return status_; }
  /// User and system CPU seconds of the child, once reaped.
  double CpuSeconds() const { return cpuSeconds_; }

 private:
  bool Reap(bool block);
  bool Spawn(const std::vector<std::string>& args, char* const* envp, const std::string& stdoutPath,
             const std::string& stderrPath, std::string& error);

  pid_t pid_ = -1;
  std::optional<int> status_;
  double cpuSeconds_ = 0;
};

}  // namespace Zor::Tools
