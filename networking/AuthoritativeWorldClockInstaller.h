#pragma once
// AuthoritativeWorldClockInstaller: the start-up hook that gives a first "Match" scene of an online match its world
// clock (the object "AuthoritativeWorldClockSync"), unless the scene carries one.
namespace Zor::Networking {

class AuthoritativeWorldClockInstaller {
 public:
  /// Creates the world clock when the active scene is "Match" (ignoring case), the match room holds a match, the
  /// session is signed in and the scene has no world clock yet.
  static void Install();

  AuthoritativeWorldClockInstaller() = delete;
};

}  // namespace Zor::Networking
