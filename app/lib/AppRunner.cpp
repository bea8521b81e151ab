/*
 * Drives one complete run: process-wide settings, the engine application, content registration,
 * boot, the frame loop, the closing reports and shutdown. RunCommandLine parses the arguments and
 * hands them to RunApp, which returns its findings in a RunSummary; RunCommandLine then prints
 * them and picks the exit code. The order inside RunApp matters, because later steps read what
 * earlier ones set: the data path precedes the preferences file, and registration precedes the
 * scene check and the boot.
 */
#include "app/lib/AppRunner.h"

#include <fmt/format.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <thread>

#include "app/lib/HudCapture.h"
#include "diagnostics/ReviewCaptureFiles.h"
#include "app/lib/MatchReport.h"
#include "app/lib/StartupHooks.h"
#include "app/lib/TapScript.h"
#include "backend/MatchProgressReporter.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/WavWriter.h"
#include "engine/core/Engine.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Random.h"
#include "engine/net/TrustStore.h"
#include "engine/os/Platform.h"
#include "engine/os/UrlOpener.h"
#include "engine/render/GltfExport.h"
#include "engine/render/Graphics.h"
#include "engine/render/QualitySettings.h"
#include "engine/text/Text.h"

namespace Zor::App {

// RunApp reads this ahead of each frame and does not clear it, so once set it also stops a later
// run in the same process.
std::atomic<bool> g_stopRequested{false};

// Adding half the rate before dividing rounds to the nearest microsecond: for 60 it is 1000030 /
// 60 = 16667, where plain division would give 16666.
std::chrono::microseconds FramePeriod(int fps) {
  const int rate = fps > 0 ? fps : 60;
  return std::chrono::microseconds((1000000 + rate / 2) / rate);
}

// Keeps the order of canvases and texts as received; an empty screen gives an empty string.
std::string FormatVisibleTexts(const std::vector<engine::testing::UITestDriver::CanvasTexts>& screen) {
  std::string out;
  for (const auto& canvas : screen) {
    for (const std::string& text : canvas.texts) out += text + "\n";
  }
  return out;
}

bool ResultSaveRunning() {
  for (auto* reporter : engine::FindObjectsOfType<Backend::MatchProgressReporter>(true)) {
    if (reporter->IsSaving()) return true;
  }
  return false;
}

RunSummary RunApp(const AppOptions& options, void (*registerContent)()) {
  RunSummary summary;
  // The game sees "zor" followed by the unrecognised arguments only; flags consumed by the parser
  // are not passed on.
  std::vector<std::string> args{"zor"};
  args.insert(args.end(), options.gameArgs.begin(), options.gameArgs.end());
  engine::Platform::SetCommandLine(args);
  // Has to come before PlayerPrefs::UseFile below, which builds its path from persistentDataPath.
  if (!options.dataDir.empty()) engine::Platform::SetPersistentDataPath(options.dataDir);
  if (!options.platform.empty()) {
    engine::RuntimePlatform p;
    if (engine::Platform::ParsePlatform(options.platform, p)) {
      engine::Platform::SetPlatform(p);
    } else {
      // An unknown name is not fatal: SetPlatform is skipped and the run goes on.
      engine::Log::Warning("Unknown platform '" + options.platform + "'; running as the Linux desktop.");
    }
  }
  engine::Random::InitFromSystem();
  // Headless: no graphics device.
  engine::Graphics::SetBatchMode(options.headless);
  // The app may hand http/https links to the desktop's browser; tests never do.
  engine::UrlOpener::SetSystemLaunchEnabled(true);

  engine::ApplicationSettings settings;
  // Real clocks are supplied only for real-time runs; with a fixed step, time must follow the
  // steps and not the wall.
  if (!options.fixedDt) {
    settings.realClock = std::make_shared<engine::SteadyClock>();
    settings.utcClock = std::make_shared<engine::SystemUtcClock>();
  }
  auto wallStart = std::chrono::steady_clock::now();
  {
    // Declared first in this block so that it is destroyed last, after the recorder, report and
    // capture below. The block closes before realSeconds is taken, so a completed run's time
    // includes the teardown.
    engine::Application app(settings);
    engine::PlayerPrefs::UseFile(engine::Platform::persistentDataPath() + "/player_prefs.json");
    if (!options.caFile.empty()) engine::TrustStore::SetCaFile(options.caFile);
    // Review screenshots go to the capture folder when there is one, else to the data folder.
    if (!options.captureDir.empty()) Zor::DebugTools::ReviewCaptureFiles::SetFolder(options.captureDir);
    // Must precede CanLoad, which can only find scenes that are already registered.
    if (registerContent) registerContent();
    if (!engine::SceneManager::CanLoad(options.scene)) {
      const std::vector<std::string> scenes = engine::SceneManager::RegisteredScenes();
      summary.error = fmt::format("no scene named \"{}\"; registered scenes: {}", options.scene,
                                  scenes.empty() ? std::string("none") : engine::Join(scenes, ", "));
      summary.exitCode = 2;
      // This return skips the measurement at the end of the function, so the time is taken here.
      summary.realSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
      return summary;
    }
    // With --audio-wav the mix is on from the first scene and streams into the file.
    engine::WavWriter wav;
    int wavTap = 0;
    if (!options.audioWav.empty()) {
      std::string error;
      // Opened before the boot, so a path that cannot be written ends the run before a scene is
      // built.
      if (!wav.Open(options.audioWav, engine::AudioMixer::kChannels, engine::AudioMixer::kSampleRate, error)) {
        summary.error = "cannot write the audio mix: " + error;
        summary.exitCode = 2;
        return summary;
      }
      engine::AudioMixer::Enable();
      // The callback holds a reference to wav, so the tap has to be removed before wav is closed
      // or destroyed.
      wavTap = engine::AudioMixer::AddTap([&wav](std::span<const float> mix) { wav.Append(mix); });
    }
    engine::SceneManager::Boot(options.scene, BeforeFirstSceneHooks(), AfterFirstSceneHooks());

    MatchReport report;
    // Also observes the state the boot left, ahead of the first frame.
    report.Observe();
    std::optional<HudCapture> capture;
    if (!options.captureDir.empty()) capture.emplace(options.captureDir);
    TapScript taps(options.taps);
    const float fixedDt = options.fixedDt.value_or(0.0f);
    auto last = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::time_point> finishedAt;
    // The limits are tested before a frame is run, so --frames 3 runs exactly three and --frames 0
    // none.
    while (!g_stopRequested.load() && !app.quitRequested()) {
      if (options.untilFinished && report.MatchFinished()) {
        // Online the result save may still run: wait for it, bounded.
        if (!finishedAt) finishedAt = std::chrono::steady_clock::now();
        // While a save is running the loop keeps stepping frames, so the game can complete it. The
        // wait is measured in real time even with a fixed step, and the frame and time limits
        // below still apply.
        if (!ResultSaveRunning() || std::chrono::steady_clock::now() - *finishedAt >= kResultSaveWait) break;
      }
      if (options.frames && summary.frames >= *options.frames) break;
      // The tolerance absorbs rounding: 0.02f is slightly less than 0.02, so 50 steps can add up
      // to just under 1.0, and an exact comparison would run a 51st.
      if (options.seconds && engine::Time::unscaledTimeAsDouble() >= *options.seconds - 1e-4) break;
      float dt;
      if (fixedDt > 0) {
        dt = fixedDt;
      } else {
        // Real time: pace frames at the quality settings' target frame rate (60 when unset).
        auto target = last + FramePeriod(engine::QualitySettings::targetFrameRate());
        // Returns at once when the target has passed. The step is then measured rather than
        // assumed, so a late frame passes on its true length, and the next period counts from now
        // without catching up.
        std::this_thread::sleep_until(target);
        auto now = std::chrono::steady_clock::now();
        dt = std::chrono::duration<float>(now - last).count();
        last = now;
      }
      taps.BeforeFrame();
      app.Step(dt);
      ++summary.frames;
      report.Observe();
      if (capture) capture->Observe(summary.frames);
    }
    // Whatever the summary needs from the scene is read from here on, before NotifyQuit and before
    // app is destroyed.
    if (capture) {
      capture->ObserveEnd(summary.frames);
      summary.hudAccount = capture->Account();
    }
    if (!options.exportGlb.empty()) summary.exportedGlb = engine::GltfExport::ExportScene(options.exportGlb);
    if (options.printScreen) summary.screenTexts = FormatVisibleTexts(engine::testing::UITestDriver::ScreenTexts());
    summary.scene = engine::SceneManager::GetActiveScene().name();
    summary.simulatedSeconds = engine::Time::unscaledTimeAsDouble();
    summary.matchFinished = report.MatchFinished();
    if (options.untilFinished) {
      const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
      report.RefreshOnline();
      summary.matchAccount = report.Format(summary.frames, summary.simulatedSeconds, wall);
      const std::string results = HudCapture::ResultsLines();
      if (!results.empty()) summary.resultsAccount = "Results screen: " + results + "\n";
    }
    // Quit comes before the save, so preferences changed in response to it still reach the file.
    app.NotifyQuit();
    engine::PlayerPrefs::Save();
    if (wav.isOpen()) {
      // Detach first, then close: no mix may arrive at a closed writer.
      engine::AudioMixer::RemoveTap(wavTap);
      if (!wav.Close()) engine::Log::Error("Could not write the audio mix to " + options.audioWav + ".");
    }
  }
  summary.realSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  return summary;
}

int RunCommandLine(const std::vector<std::string>& args, void (*registerContent)(), std::ostream& out,
                   std::ostream& err) {
  const AppOptions options = ParseAppOptions(args);
  // Help wins over errors: "--help --frames -1" prints the usage and answers 0.
  if (options.help) {
    out << AppUsage();
    return 0;
  }
  if (!options.error.empty()) {
    err << "zor: " << options.error << "\n" << AppUsage();
    return 2;
  }
  const RunSummary summary = RunApp(options, registerContent);
  // The arguments were well formed here, so the usage is not repeated, and no summary line is
  // printed.
  if (!summary.error.empty()) {
    err << "zor: " << summary.error << "\n";
    return summary.exitCode;
  }
  // Accounts that were not asked for are empty strings, so they are written without a check.
  out << summary.hudAccount;
  out << summary.matchAccount;
  out << summary.resultsAccount;
  out << summary.screenTexts;
  out << fmt::format("zor: scene \"{}\", {} frames, {:.2f} simulated seconds, {:.2f} real seconds\n", summary.scene,
                     summary.frames, summary.simulatedSeconds, summary.realSeconds);
  return summary.exitCode;
}

}  // namespace Zor::App
