#pragma once
// Test fixture: the app's content and start-up hook lists booted into "Lobby" against a real game API service
// (127.0.0.1, kernel-chosen port, fresh database), driven by taps and typing and read from the screen. The title
// stage that greets every lobby visit is dismissed with its "Continue" button first, as a player does, unless a test
// boots with the stage kept; its review capture goes to the test's data folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "app/lib/StartupHooks.h"
#include "backend/QamGameSession.h"
#include "backend/testing/GameApiFixture.h"
#include "content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/os/Platform.h"
#include "engine/ui/UITestDriver.h"
#include "lobby/ProductionLobbyUiInstaller.h"
#include "lobby/QamCinematicSplashRuntime.h"

namespace Zor::Lobby::Testing {

using engine::testing::UITestDriver;

/// Path from the scene root to the lobby screen's safe root, where its controls live.
inline constexpr std::string_view kSafeRoot = "ProductionLobbyCanvas/LobbySafeViewport/LobbyContentFrame/SafeRoot";

inline std::string Joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const auto& t : texts) out += t + "\n";
  return out;
}

class LobbyBootFixture : public Backend::Testing::GameApiFixture {
 protected:
  void TearDown() override {
    GameApiFixture::TearDown();
    engine::Resources::Clear();
  }
  /// Registers the content stand-ins, boots into "Lobby" through the app's hook lists and taps "Continue".
  void Boot() {
    BootWithSplash();
    DismissSplash();
  }
  /// Boots as Boot does but leaves the title stage standing.
  void BootWithSplash() {
    Content::RegisterAll();
    Presentation::QamCinematicSplashRuntime::SetCapturePathForTesting(engine::Platform::persistentDataPath() +
                                                                       "/lobby-runtime.png");
    engine::SceneManager::Boot("Lobby", App::BeforeFirstSceneHooks(), App::AfterFirstSceneHooks());
    Step();
  }
  /// The path of the title stage's button while the stage stands.
  static std::string SplashButtonPath() {
    return std::string(Presentation::QamCinematicSplashRuntime::StageName) + "/SplashCanvas/Continue";
  }
  /// Taps the title stage's "Continue" when the stage stands (after a return from a match it comes two frames
  /// into the lobby: run those first); true when it stood and is gone.
  bool DismissSplash() {
    auto splash = Presentation::QamCinematicSplashRuntime::Instance();
    if (!splash || !splash->root) return false;
    UITestDriver::Tap(SplashButtonPath());
    return !splash->root;
  }
  /// Boots and runs until the guest sign-in has given a session and the connection line says so.
  void BootSignedIn() {
    Boot();
    ASSERT_TRUE(RunUntil([&] { return Has("Profile", "ACCOUNT CONNECTED"); }, 15.0)) << Texts("Profile");
  }
  static std::string Path(std::string_view below) { return std::string(kSafeRoot) + "/" + std::string(below); }
  /// Taps the control at a path below the safe root, then lets a frame pass.
  bool TapAt(std::string_view below) {
    const bool tapped = UITestDriver::Tap(Path(below));
    Step();
    return tapped;
  }
  /// The visible texts under the object at a path below the safe root, one per line.
  static std::string Texts(std::string_view below) { return Joined(UITestDriver::VisibleTexts(Path(below))); }
  static bool Has(std::string_view below, std::string_view text) {
    const auto texts = UITestDriver::VisibleTexts(Path(below));
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  static bool Shown(std::string_view below) { return engine::GameObject::Find(Path(below)) != nullptr; }
  /// Runs frames until the text shows under the path (or the time is up).
  bool WaitFor(std::string_view below, std::string_view text, double seconds = 15.0) {
    return RunUntil([&] { return Has(below, text); }, seconds);
  }
  /// The text under the path that contains `part`, or "".
  static std::string Containing(std::string_view below, std::string_view part) {
    for (const auto& t : UITestDriver::VisibleTexts(Path(below)))
      if (t.find(part) != std::string::npos) return t;
    return "";
  }
  static ProductionLobbyUiInstaller* Screen() { return engine::FindObjectOfType<ProductionLobbyUiInstaller>(); }
};

}  // namespace Zor::Lobby::Testing
