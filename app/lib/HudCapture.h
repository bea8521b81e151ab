#pragma once
// HudCapture: with `--capture-dir DIR`, pictures of the headless match screen at up to four moments of the local
// player's match: the first frame aboard the drop plane (only JUMP of the action buttons shows); after the landing,
// the first frame at which all sixteen action buttons have shown for kSettleSeconds (so USE has relabelled); the frame
// of the local player's elimination, when it comes before the end (the spectator view); and the frame the match
// finished (the results screen). At each it writes the screen capture (DIR/hud-aboard.png, DIR/hud-landed.png,
// DIR/hud-eliminated.png, DIR/hud-finished.png) and keeps the HUD dump: every overlay canvas, topmost first, with the
// texts it shows. Call Observe once per frame, and ObserveEnd after the last: a run that ends in the lobby writes
// DIR/lobby.png and its dump, so the lobby screen can be seen headless.
#include <string>
#include <vector>

#include "engine/ui/UITestDriver.h"

namespace Zor::App {

class HudCapture {
 public:
  /// Unscaled seconds the landed HUD is left to settle before its picture.
  static constexpr double kSettleSeconds = 0.25;

  explicit HudCapture(std::string directory) : directory_(std::move(directory)) {}

  /// Writes a capture whose moment has come (each once).
  void Observe(long long frame);
  /// At the end of the run: in the "Lobby" scene (ignoring case), the lobby's picture (lobby.png) and dump.
  void ObserveEnd(long long frame);
  /// The dumps so far, one block per capture.
  const std::string& Account() const { return account_; }
  /// True once the finished picture was taken (the last one a match gives).
  bool Done() const { return finishedTaken_; }

  /// The HUD dump lines of `screen`: "  <canvas> (<order>): text | text".
  static std::string FormatScreenTexts(const std::vector<engine::testing::UITestDriver::CanvasTexts>& screen);
  /// The lines the results panel shows ("VICTORY | PLACE #1 | ..."), empty while it is hidden.
  static std::string ResultsLines();

 private:
  void Take(const char* moment, const char* fileName, long long frame);

  std::string directory_;
  std::string account_;
  bool aboardTaken_ = false;
  bool landedTaken_ = false;
  bool eliminatedTaken_ = false;
  bool finishedTaken_ = false;
  double landedSince_ = -1.0;
};

}  // namespace Zor::App
