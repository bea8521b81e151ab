#pragma once
// RuntimeDiagnosticGuard: keeps "zor_runtime_diagnostic.log" in the persistent data folder, so that a field problem
// can be read back later: a device line at start, a line per scene load and active-scene change, every warning,
// error, assertion and exception of the engine log (from any thread, with its stack trace), and every 2 s of real
// time a health probe of the "Lobby" or "Match" scene. Each line is "<UTC ISO 8601> [TAG] message". The file is
// created owner-only and capped: past 524288 bytes it is rewritten as "[TRIMMED]\n" and its last 220000 characters,
// cut on a character boundary. Every file error is swallowed; gameplay never depends on the guard.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "diagnostics/SceneRendererCensus.h"
#include "engine/net/ReentrantMutex.h"

namespace Zor::Diagnostics {

class RuntimeDiagnosticGuard : public engine::Behaviour {
  ZOR_COMPONENT(RuntimeDiagnosticGuard)
 public:
  static constexpr std::string_view kObjectName = "ZOR_RuntimeDiagnosticGuard";
  static constexpr std::string_view kFileName = "zor_runtime_diagnostic.log";
  static constexpr std::string_view kLobbyCanvasName = "ProductionLobbyCanvas";
  static constexpr std::string_view kLobbyArtPath = "Lobby/zor_lobby_final";
  static constexpr long long kMaxBytes = 524288;
  static constexpr std::size_t kKeptCharacters = 220000;
  static constexpr double kProbeInterval = 2.0;

  /// Start-up hook before the first scene: creates the persistent guard object unless a guard exists.
  static void Boot();
  /// The live guard, or empty.
  static engine::Ref<RuntimeDiagnosticGuard> Instance();
  /// The log file's full path; empty while no guard exists.
  static std::string LogPath();
  /// The text `text` keeps when trimmed: its last `characters` characters (a character outside the basic plane
  /// counts as two), never starting inside a UTF-8 sequence.
  static std::string_view KeepTail(std::string_view text, std::size_t characters);

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  static void Write(std::string_view tag, std::string_view message);
  static void OnLog(std::string_view condition, std::string_view stackTrace, engine::LogType type);
  static engine::ReentrantMutex& Gate();
  void OnSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode);
  void ProbeScene(const std::string& scene);
  static std::string DeviceSnapshot();

  double nextProbe = 0;
  std::string lastScene;
  std::uint64_t logListener_ = 0;
  bool subscribed_ = false;
  SceneRendererCensus census_;
};

}  // namespace Zor::Diagnostics
