/*
 * Keeps a size-limited text log of warnings, errors, scene changes and periodic visual checks in
 * the application's data folder. One persistent component claims the singleton slot, sets the log
 * path, and then listens to the engine log and to scene loads. Those callbacks and the timed probe
 * in Update hand their lines to Write, which appends them and trims the file when it grows too
 * large. The path is shared state behind a lock, and an empty path means that nothing is written.
 */
#include "diagnostics/RuntimeDiagnosticGuard.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/core/AppendFile.h"
#include "engine/core/AtomicFile.h"
#include "engine/core/Resources.h"
#include "engine/core/Screen.h"
#include "engine/core/Singleton.h"
#include "engine/os/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/text/Text.h"
#include "engine/ui/Canvas.h"

namespace Zor::Diagnostics {
namespace {

// Written once at creation (before the log listener is added) and cleared at destruction, both under the gate.
std::string& PathSlot() {
  // Local to the function, so it is constructed on first use, whatever the order in which other
  // statics are set up.
  static std::string path;
  return path;
}

const char* TrueFalse(bool value) { return value ? "True" : "False"; }

// UTF-16 length of the code point whose UTF-8 lead byte is `lead` (stray continuation bytes count as one).
std::size_t Utf16Units(unsigned char lead) { return lead >= 0xF0 ? 2 : 1; }

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Bytes of the UTF-8 sequence a lead byte starts (0 for a continuation byte).
std::size_t SequenceLength(unsigned char lead) {
  // Judges by range alone: 0x41 gives 1, 0xC3 gives 2, 0xE2 gives 3 and 0xF0 gives 4. KeepTail
  // compares the result with the bytes it really found.
  if (lead < 0x80) return 1;
  if (IsContinuation(lead)) return 0;
  return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
}

}  // namespace

engine::ReentrantMutex& RuntimeDiagnosticGuard::Gate() {
  // Reentrant because Write holds it while calling the file helpers; if one of them logs a
  // warning, OnLog leads back into Write on the same thread, and a plain mutex would deadlock
  // there.
  static engine::ReentrantMutex gate;
  return gate;
}

void RuntimeDiagnosticGuard::Boot() {
  // A second call changes nothing while an instance lives.
  if (!engine::Application::Current() || Instance()) return;
  engine::GameObject::Create(std::string(kObjectName))->AddComponent<RuntimeDiagnosticGuard>();
}

engine::Ref<RuntimeDiagnosticGuard> RuntimeDiagnosticGuard::Instance() {
  return engine::Singleton<RuntimeDiagnosticGuard>::Get();
}

std::string RuntimeDiagnosticGuard::LogPath() {
  std::lock_guard lock(Gate());
  // Returns a copy made under the lock, so the caller's string stays intact when the path is
  // cleared later.
  return PathSlot();
}

// Walks back from the end one code point at a time and counts UTF-16 units. For "aé😀" with a limit
// of 3, the emoji takes 2 and "é" 1; "a" would make 4, so "é😀" is kept. The result is a view into
// `text` and is valid only as long as that is.
std::string_view RuntimeDiagnosticGuard::KeepTail(std::string_view text, std::size_t characters) {
  std::size_t start = text.size();
  std::size_t counted = 0;
  while (start > 0) {
    // The code point that ends at `start`: back over its continuation bytes to its lead byte (at most three).
    std::size_t lead = start - 1;
    while (lead > 0 && start - lead < 4 && IsContinuation(static_cast<unsigned char>(text[lead]))) --lead;
    // A sequence whose lead byte does not announce exactly these bytes is malformed: its last byte stands alone.
    if (SequenceLength(static_cast<unsigned char>(text[lead])) != start - lead) lead = start - 1;
    const std::size_t units = Utf16Units(static_cast<unsigned char>(text[lead]));
    // Stops before a code point that does not fit rather than splitting it: with a limit of 1, a
    // text ending in an emoji gives an empty tail.
    if (counted + units > characters) break;
    counted += units;
    start = lead;
  }
  return text.substr(start);
}

void RuntimeDiagnosticGuard::Awake() {
  // A duplicate leaves here without subscribing, and subscribed_ stays false, which tells
  // OnDestroy that there is nothing to undo.
  if (!engine::Singleton<RuntimeDiagnosticGuard>::ClaimPersistent(this)) return;
  {
    std::lock_guard lock(Gate());
    PathSlot() = (std::filesystem::path(engine::Platform::persistentDataPath()) / kFileName).string();
  }
  logListener_ = engine::Log::AddListener(&RuntimeDiagnosticGuard::OnLog);
  engine::SceneManager::sceneLoaded().Add(this, &RuntimeDiagnosticGuard::OnSceneLoaded);
  subscribed_ = true;
  // Recorded now so that the first Update does not report the scene already active at start as a
  // change.
  lastScene = engine::SceneManager::GetActiveScene().name();
  Write("BOOT", DeviceSnapshot());
}

void RuntimeDiagnosticGuard::OnDestroy() {
  if (!subscribed_) return;  // a duplicate that never took the slot
  // Listeners go first and the path after them. A Write that comes later from any thread finds the
  // path empty and returns.
  engine::Log::RemoveListener(logListener_);
  engine::SceneManager::sceneLoaded().Remove(this, &RuntimeDiagnosticGuard::OnSceneLoaded);
  subscribed_ = false;
  if (Instance().unsafeRaw() == this) {
    std::lock_guard lock(Gate());
    PathSlot().clear();
  }
  engine::Singleton<RuntimeDiagnosticGuard>::Release(this);
}

void RuntimeDiagnosticGuard::Write(std::string_view tag, std::string_view message) {
  // Held through append, read and rewrite: a line added by another thread between the read and the
  // rewrite would otherwise be lost.
  std::lock_guard lock(Gate());
  const std::string& path = PathSlot();
  // Empty before a guard has been set up and after it is destroyed; the entry is then dropped.
  if (path.empty()) return;
  try {
    std::string line = engine::Time::utcIso8601();
    line += " [";
    line += tag;
    line += "] ";
    line += message;
    line += '\n';
    if (!engine::AppendFile::Append(path, line)) return;
    // Checked after the append, so the file can exceed the limit by the newest line until it is
    // trimmed just below.
    if (engine::AppendFile::Length(path) <= kMaxBytes) return;
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Closed before the rewrite, since some platforms refuse to replace a file that is still open.
    in.close();
    std::string trimmed = "[TRIMMED]\n";
    // The cut goes by characters, not lines, so the first line after the marker may be partial.
    // The limit counts UTF-16 units while the check above counts bytes; a unit can take up to
    // three bytes, so text outside ASCII leaves a larger file.
    trimmed += KeepTail(text, kKeptCharacters);
    // Mode 0600 lets the owner alone read and write the file, which holds device details and stack
    // traces.
    engine::AtomicFile::Write(path, trimmed, engine::AtomicFileOptions{0600, false});
  } catch (...) {
    // The entry is lost; the caller goes on.
  }
}

// Registered without an instance, so it touches no fields and passes everything on through Write,
// which does its own locking.
void RuntimeDiagnosticGuard::OnLog(std::string_view condition, std::string_view stackTrace, engine::LogType type) {
  std::string_view tag;
  switch (type) {
    case engine::LogType::Error: tag = "ERROR"; break;
    case engine::LogType::Assert: tag = "ASSERT"; break;
    case engine::LogType::Warning: tag = "WARNING"; break;
    case engine::LogType::Exception: tag = "EXCEPTION"; break;
    // Ordinary information messages stop here, which keeps them from pushing errors out of the
    // limited file.
    default: return;  // information and unknown kinds
  }
  std::string message(condition);
  message += '\n';
  message += stackTrace;
  Write(tag, message);
}

void RuntimeDiagnosticGuard::OnSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode) {
  // Stored here so that the next Update does not log the same change again as "Active=". After an
  // additive load the active scene can be a different one, and then that line does follow.
  lastScene = scene.name();
  Write("SCENE", "Loaded=" + lastScene + " mode=" + (mode == engine::LoadSceneMode::Additive ? "Additive" : "Single"));
  ProbeScene(lastScene);
}

void RuntimeDiagnosticGuard::Update() {
  const double now = engine::Time::realtimeSinceStartup();
  if (now < nextProbe) return;
  // Counted from now rather than from the missed time, so a long stall is followed by one probe
  // and not by a burst.
  nextProbe = now + kProbeInterval;
  const std::string active = engine::SceneManager::GetActiveScene().name();
  // Catches a change of the active scene that came without a load, which OnSceneLoaded does not
  // see.
  if (active != lastScene) {
    lastScene = active;
    Write("SCENE", "Active=" + active);
  }
  ProbeScene(active);
}

// Called right after a scene load and again at each interval, so a scene's first line can describe
// it before it is fully built. Scenes other than these two are left out.
void RuntimeDiagnosticGuard::ProbeScene(const std::string& scene) {
  const bool lobby = engine::EqualsIgnoreCase(scene, "Lobby");
  const bool match = engine::EqualsIgnoreCase(scene, "Match");
  if (!lobby && !match) return;
  const bool camera = engine::Camera::main() != nullptr;
  std::size_t canvases = 0;
  engine::ForEachObjectOfType<engine::Canvas>([&canvases](const engine::Canvas*) { ++canvases; });
  // The active renderers and, in the match, their unsafe material slots.
  const SceneRendererCensus::Counts census = census_.Take(match);
  const int unsafe = census.unsafeMaterials;
  const std::string counts =
      " canvases=" + std::to_string(canvases) + " renderers=" + std::to_string(census.renderers);
  if (lobby) {
    // Existence is tested first, so a missing picture is not loaded at all; one that exists but
    // does not load as a sprite also counts as absent.
    const bool art = engine::Resources::Exists(kLobbyArtPath) && engine::Sprite::Load(kLobbyArtPath) != nullptr;
    engine::GameObject* canvasObject = engine::GameObject::Find(kLobbyCanvasName);
    // The canvas must sit on the named object itself; one on a child does not count.
    const bool productionUi = canvasObject && canvasObject->GetComponent<engine::Canvas>();
    Write("LOBBY_VISUAL", std::string("camera=") + TrueFalse(camera) + " resourceArt=" + TrueFalse(art) +
                              " productionUi=" + TrueFalse(productionUi) + counts);
    // Written in addition to the line above and again at each probe while the condition lasts, so
    // repeats show how long it lasted.
    if (!productionUi || !art) {
      Write("LOBBY_VISUAL_ERROR", "Responsive lobby canvas or its Resources background is unavailable.");
    }
    return;
  }
  Write("MATCH_VISUAL", std::string("camera=") + TrueFalse(camera) + counts + " unsafeMaterials=" +
                            std::to_string(unsafe));
}

// Builds one line of key=value pairs. Values are not quoted, so a graphics card or system name
// with spaces runs on until the next key.
std::string RuntimeDiagnosticGuard::DeviceSnapshot() {
  const engine::SystemInfoData& info = engine::Platform::systemInfo();
  std::string out = "app=" + engine::Platform::applicationVersion();
  out += " engine=" + engine::Platform::engineVersion();
  out += " platform=";
  out += engine::Platform::PlatformName(engine::Platform::platform());
  out += " deviceModel=" + info.deviceModel;
  out += " os=" + info.operatingSystem;
  out += " ramMB=" + std::to_string(info.systemMemorySize);
  out += " gpu=" + info.graphicsDeviceName;
  out += " gpuMemMB=" + std::to_string(info.graphicsMemorySize);
  out += " gfxApi=";
  out += engine::Platform::GraphicsApiName(info.graphicsDeviceType);
  out += " screen=" + std::to_string(engine::Screen::width()) + "x" + std::to_string(engine::Screen::height());
  out += " path=" + engine::Platform::persistentDataPath();
  return out;
}

}  // namespace Zor::Diagnostics
