#pragma once
// engine::Permissions: run-time permissions as a phone grants them (the microphone's is the one the game asks for).
// Each permission has a status: granted, denied, or ask (the user has not decided). A request on a granted or
// denied permission reports that status; on "ask" the request handler plays the user's answer (default: grant),
// which becomes the status. The callbacks run on the main thread in the next frame, as after a system dialog.
// Per application; main thread. Unset permissions are granted (the desktop has no permission dialogs).
#include <functional>
#include <string>
#include <string_view>

namespace engine {

/// What the user has decided about a permission.
enum class PermissionStatus {
  Granted = 0,  ///< allowed
  Denied = 1,   ///< refused; a request reports the refusal without asking again
  Ask = 2       ///< not decided yet; a request asks (see SetRequestHandler)
};

struct PermissionCallbacks {
  std::function<void(const std::string& permission)> granted;
  std::function<void(const std::string& permission)> denied;
};

class Permissions {
 public:
  /// The Android name of the microphone permission.
  static constexpr const char* kMicrophone = "android.permission.RECORD_AUDIO";

  /// True when the permission is granted.
  static bool HasUserAuthorizedPermission(std::string_view permission);
  /// Asks for the permission; one of the callbacks runs in the next frame.
  static void RequestUserPermission(std::string permission, PermissionCallbacks callbacks = {});
  /// Sets a permission's status (configuration and tests).
  static void SetStatus(std::string permission, PermissionStatus status);
  static PermissionStatus status(std::string_view permission);
  /// Decides requests on "ask" permissions (the user's answer: Granted or Denied; Ask keeps it undecided and
  /// reports a denial). Null restores the default (grant).
  static void SetRequestHandler(std::function<PermissionStatus(const std::string& permission)> handler);
  /// Requests made so far for the permission.
  static int requestCount(std::string_view permission);
};

}  // namespace engine
