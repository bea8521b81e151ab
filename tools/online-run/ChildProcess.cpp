/*
 * Starts a program with its output sent to files, then tracks it until its exit status has been
 * collected. Both Start overloads end in Spawn, which records the pid and clears the old status.
 * From then on Reap is the one place that collects the child, and Running, WaitUntil, Signal and
 * Stop all reach it. A filled status_ means the pid is no longer ours and must not be waited for
 * or signalled.
 */
#include "tools/online-run/ChildProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

extern char** environ;

namespace Zor::Tools {

ChildProcess::~ChildProcess() {
  // A child still uncollected is stopped, so it neither outlives its owner nor stays a zombie.
  if (pid_ > 0 && !status_) Stop();
}

bool ChildProcess::Start(const std::vector<std::string>& args, const std::string& stdoutPath,
                         const std::string& stderrPath, std::string& error) {
  return Spawn(args, environ, stdoutPath, stderrPath, error);
}

bool ChildProcess::Start(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                         const std::string& stdoutPath, const std::string& stderrPath, std::string& error) {
  std::vector<char*> envp;
  // The pointers borrow the caller's strings, which outlive the spawn call.
  for (const auto& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  return Spawn(args, envp.data(), stdoutPath, stderrPath, error);
}

std::vector<std::string> ChildProcess::InheritedEnvironment(const std::vector<std::string>& dropPrefixes,
                                                            const std::vector<std::string>& extra) {
  const auto name = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> out;
  for (char** e = environ; e && *e; ++e) {
    const std::string_view entry(*e);
    const bool dropped = std::any_of(dropPrefixes.begin(), dropPrefixes.end(), [&](const std::string& prefix) {
      // The prefix is compared with the name alone: "ZOR_" drops "ZOR_X=1" but keeps "X=ZOR_1".
      return name(entry).substr(0, prefix.size()) == prefix;
    });
    if (!dropped) out.emplace_back(entry);
  }
  for (const auto& entry : extra) {
    // An extra entry replaces any entry of the same name, including an earlier extra: "A=1" then
    // "A=2" leaves only "A=2".
    std::erase_if(out, [&](const std::string& kept) { return name(kept) == name(entry); });
    out.push_back(entry);
  }
  return out;
}

bool ChildProcess::Spawn(const std::vector<std::string>& args, char* const* envp, const std::string& stdoutPath,
                         const std::string& stderrPath, std::string& error) {
  if (args.empty()) {
    error = "nothing to start";
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The child gets default signal handling and no blocked signals, whatever this process set.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // args[0] must be a path, as PATH is not searched. The error number is returned, not left in
  // errno.
  const int rc = posix_spawn(&pid, args[0].c_str(), &actions, &attr, argv.data(), envp);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    error = args[0] + ": " + std::strerror(rc);
    return false;
  }
  pid_ = pid;
  status_.reset();
  return true;
}

bool ChildProcess::Reap(bool block) {
  // Once collected, the stored status answers; waiting again could hit a reused pid.
  if (pid_ <= 0 || status_) return status_.has_value();
  int raw = 0;
  rusage usage{};
  pid_t got;
  do {
    got = wait4(pid_, &raw, block ? 0 : WNOHANG, &usage);
  } while (got < 0 && errno == EINTR);
  // A non-blocking wait gives 0 while the child is still running.
  if (got != pid_) return false;
  cpuSeconds_ = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  // Follows the shell convention: exit code 3 gives 3, death by SIGKILL (9) gives 137.
  status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
  return true;
}

// Also collects the child if it has just ended, so status_ may be filled by this call.
bool ChildProcess::Running() { return pid_ > 0 && !Reap(false); }

std::optional<int> ChildProcess::WaitUntil(std::chrono::steady_clock::time_point until) {
  // Checks the child before the clock, so a deadline already past still reports a child that has
  // ended.
  while (Running()) {
    if (std::chrono::steady_clock::now() >= until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return status_;
}

void ChildProcess::Signal(int signal) {
  // Only a child not yet reaped: its pid cannot have been reused.
  if (Running()) kill(pid_, signal);
}

int ChildProcess::Stop(std::chrono::milliseconds grace) {
  Signal(SIGTERM);
  if (!WaitUntil(std::chrono::steady_clock::now() + grace)) {
    // SIGKILL cannot be caught or ignored, so the blocking wait that follows will end.
    Signal(SIGKILL);
    Reap(true);
  }
  // -1 when there is no status, as when nothing was ever started.
  return status_.value_or(-1);
}

}  // namespace Zor::Tools
