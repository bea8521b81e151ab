/*
 * Records requested URLs and hands acceptable ones to a launcher program. OpenUrl() records first,
 * then checks the URL, then the launch switch, and only then spawns, so refused URLs are listed
 * too. The list, switch and program name belong to the current application; without one, setters
 * do nothing and getters return empty or false.
 */
#include "engine/os/UrlOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/text/Text.h"

extern char** environ;

namespace engine {
namespace {

struct UrlOpenerState {
  std::vector<std::string> opened;
  bool launch = false;
  std::string program = "xdg-open";
};

UrlOpenerState* State() {
  auto* app = Application::Current();
  return app ? &app->Service<UrlOpenerState>() : nullptr;
}

bool IsWebUrl(std::string_view url) {
  if (!StartsWithIgnoreCase(url, "http://") && !StartsWithIgnoreCase(url, "https://")) return false;
  for (char c : url)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
  return true;
}

bool Launch(const std::string& program, const std::string& url) {
  // argv takes pointers to mutable characters, so the strings are copied.
  std::string arg0 = program, arg1 = url;
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  pid_t pid = 0;
  // Searches PATH for the program and returns an error number on failure. Success means only that
  // it started; its exit status is not examined.
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  // Reap the launcher when it exits so it never lingers as a zombie.
  std::thread([pid] {
    int status = 0;
    ::waitpid(pid, &status, 0);
  }).detach();
  return true;
}

}  // namespace

bool UrlOpener::OpenUrl(std::string_view url) {
  auto* s = State();
  if (!s) {
    Log::Error("UrlOpener: no running application; the URL was not opened.");
    return false;
  }
  s->opened.emplace_back(url);
  if (!IsWebUrl(url)) {
    Log::Warning("UrlOpener: only http and https URLs are opened in the browser.");
    return false;
  }
  if (!s->launch) return false;
  if (!Launch(s->program, std::string(url))) {
    Log::Warning("UrlOpener: the browser launcher could not be started.");
    return false;
  }
  return true;
}

std::vector<std::string> UrlOpener::openedUrls() {
  auto* s = State();
  return s ? s->opened : std::vector<std::string>{};
}

void UrlOpener::ClearOpenedUrls() {
  if (auto* s = State()) s->opened.clear();
}

void UrlOpener::SetSystemLaunchEnabled(bool enabled) {
  if (auto* s = State()) s->launch = enabled;
}

bool UrlOpener::systemLaunchEnabled() {
  auto* s = State();
  return s && s->launch;
}

void UrlOpener::SetLauncherProgram(std::string program) {
  if (auto* s = State()) s->program = std::move(program);
}

}  // namespace engine
