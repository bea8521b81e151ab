#pragma once
// engine::UrlOpener: opens a URL in the system browser. Every URL asked for is recorded (tests read the list). When
// system launching is on, an http:// or https:// URL is handed to the launcher program (xdg-open) by direct exec,
// never through a shell; any other URL is only recorded, with a warning. Launching is off by default (tests) and
// the application turns it on at start-up. Per application; main thread.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class UrlOpener {
 public:
  /// Records the URL and, when launching is on and it is an http(s) URL, starts the launcher with it. Returns true
  /// when the launcher was started.
  static bool OpenUrl(std::string_view url);
  /// Every URL asked for, oldest first.
  static std::vector<std::string> openedUrls();
  static void ClearOpenedUrls();

  /// Turns handing URLs to the system on or off (off by default).
  static void SetSystemLaunchEnabled(bool enabled);
  static bool systemLaunchEnabled();
  /// The program started with the URL as its one argument ("xdg-open"; tests may use another).
  static void SetLauncherProgram(std::string program);
};

}  // namespace engine
