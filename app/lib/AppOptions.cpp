/*
 * Turns the argument vector into an AppOptions in one left-to-right pass, and supplies the usage
 * text. Flags with a value consume the argument after them, numeric values must parse as a whole,
 * and unrecognised arguments are collected for the game. A problem is reported through the error
 * string alone: the pass goes on to the end after one, so a caller has to look at error before it
 * relies on the other fields.
 */
#include "app/lib/AppOptions.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <type_traits>

namespace Zor::App {
namespace {

/// The whole text as a finite number ("inf" and "nan" are refused).
template <class T>
bool ParseNumber(const std::string& text, T& out) {
  // from_chars ignores the locale and skips no leading spaces, and it may succeed on just a
  // prefix, so p has to reach end. "2.5" read as a long long stops at the dot with 2 and is
  // refused; an empty text fails through ec.
  auto* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, out);
  if (ec != std::errc() || p != end) return false;
  if constexpr (std::is_floating_point_v<T>) return std::isfinite(out);
  return true;
}

}  // namespace

// A refused value leaves its field as it was. A flag given twice keeps the last accepted value,
// except --tap, which appends.
AppOptions ParseAppOptions(const std::vector<std::string>& args) {
  AppOptions o;
  // Takes i by reference so that the loop's own ++i then steps past the consumed value. When
  // nothing follows the flag, i stays put and error is set here.
  auto value = [&](std::size_t& i, const std::string& flag) -> std::optional<std::string> {
    if (i + 1 >= args.size()) {
      o.error = flag + " needs a value";
      return std::nullopt;
    }
    return args[++i];
  };
  // Index 0 is the program name. An empty vector is fine too and yields the defaults.
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--scene") {
      if (auto v = value(i, a)) o.scene = *v;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--seconds") {
      double s = 0;
      // The else branch is reached for a missing value as well as for a bad one. Its check for an
      // empty error keeps the more exact "needs a value" message already set by the lambda.
      if (auto v = value(i, a); v && ParseNumber(*v, s) && s >= 0)
        o.seconds = s;
      else if (o.error.empty())
        o.error = "--seconds needs a number of seconds";
    } else if (a == "--frames") {
      long long n = 0;
      if (auto v = value(i, a); v && ParseNumber(*v, n) && n >= 0)
        o.frames = n;
      else if (o.error.empty())
        o.error = "--frames needs a whole number";
    } else if (a == "--fixed-dt") {
      float dt = 0;
      // Zero is refused because RunApp uses a step of 0 to mean real-time pacing.
      if (auto v = value(i, a); v && ParseNumber(*v, dt) && dt > 0)
        o.fixedDt = dt;
      else if (o.error.empty())
        o.error = "--fixed-dt needs a positive number of seconds";
    } else if (a == "--until-finished") {
      o.untilFinished = true;
    } else if (a == "--data-dir") {
      if (auto v = value(i, a)) o.dataDir = *v;
    } else if (a == "--ca-file") {
      if (auto v = value(i, a)) {
        std::error_code ec;
        // The error_code overload answers false instead of throwing when the path cannot be
        // examined. A directory is refused like a missing file.
        if (std::filesystem::is_regular_file(*v, ec))
          o.caFile = *v;
        else if (o.error.empty())
          o.error = "--ca-file: no such file: " + *v;
      }
    } else if (a == "--platform") {
      if (auto v = value(i, a)) o.platform = *v;
    } else if (a == "--capture-dir") {
      if (auto v = value(i, a)) o.captureDir = *v;
    } else if (a == "--audio-wav") {
      // RunApp reads an empty audioWav as "no recording", so an explicit empty name must be an
      // error rather than silently switch the feature off.
      if (auto v = value(i, a); v && !v->empty())
        o.audioWav = *v;
      else if (o.error.empty())
        o.error = "--audio-wav needs a file name";
    } else if (a == "--tap") {
      if (auto v = value(i, a); v && !v->empty())
        o.taps.push_back(*v);
      else if (o.error.empty())
        o.error = "--tap needs an object name";
    } else if (a == "--export-glb") {
      if (auto v = value(i, a); v && !v->empty())
        o.exportGlb = *v;
      else if (o.error.empty())
        o.error = "--export-glb needs a file name";
    } else if (a == "--print-screen") {
      o.printScreen = true;
    } else {
      // An unknown flag takes no value: "--trial-relay-url URL" becomes two consecutive entries.
      o.gameArgs.push_back(a);
    }
  }
  return o;
}

// Written by hand, separately from the parser: a new flag needs both a branch in ParseAppOptions
// and a line here, and the defaults quoted must match AppOptions.
std::string AppUsage() {
  return "usage: zor [--headless] [--scene NAME] [--seconds S | --frames N] [--until-finished] [--fixed-dt DT]\n"
         "           [--data-dir PATH] [--platform NAME] [--ca-file PATH] [--capture-dir PATH]\n"
         "           [--audio-wav FILE] [--tap NAME]... [--print-screen] [--export-glb PATH] [game arguments]\n"
         "  --headless        run without a window (the only mode)\n"
         "  --scene NAME      the first scene (default Lobby)\n"
         "  --seconds S       stop after S simulated seconds\n"
         "  --frames N        stop after N frames\n"
         "  --until-finished  stop once the match has finished and print its account\n"
         "  --fixed-dt DT     advance every clock by DT seconds a frame, as fast as possible (default: real time)\n"
         "  --data-dir PATH   the folder for preferences and saved data\n"
         "  --platform NAME   run as this platform (linux, android, ios, windows, macos, editor)\n"
         "  --ca-file PATH    trust only the certificate authorities of this PEM file (HTTPS and the relay)\n"
         "  --capture-dir PATH  write hud-aboard.png and hud-landed.png there and print the HUD at those moments\n"
         "                    (a run that ends in the lobby: lobby.png at the end)\n"
         "  --audio-wav FILE  mix the run's sound (48 kHz stereo) and save it as a WAV file at the end\n"
         "  --tap NAME        tap the object NAME on screen (repeatable: one tap a second from 1 s on, in order)\n"
         "  --export-glb PATH  after the last frame write the scene's 3D objects as one binary glTF file\n"
         "  --print-screen    print every text visible at the end, one per line, topmost canvas first\n"
         "  --trial-relay-url URL  the combat trial's relay address (scene AuthorityTrial; game argument)\n"
         "  -h, --help        print this and exit\n"
         "Arguments it does not know are kept for the game.\n";
}

}  // namespace Zor::App
