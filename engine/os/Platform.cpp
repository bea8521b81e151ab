/*
 * Keeps the process-wide facts about the host in one shared State. The data folder, system
 * information and language are worked out on first read and then cached, unless a setter has
 * supplied them. Setters replace the cached value, so they work before or after that first read.
 * Reset() empties the caches, and the next read derives the values again from the environment and
 * the machine.
 */
#include "engine/os/Platform.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/os/Environment.h"
#include "engine/text/Text.h"

namespace engine {
namespace {

// An empty dataPath, or an optional without a value, means "not worked out yet"; the getters fill
// it in while holding the mutex.
struct State {
  std::mutex mutex;
  std::vector<std::string> args;
  std::string dataPath;
  RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
  std::optional<SystemInfoData> info;
  std::optional<std::string> language;
};

State& S() {
  // Built on the first call, so it is ready even for callers that run during static
  // initialization.
  static State s;
  return s;
}

SystemInfoData ReadSystemInfo() {
  SystemInfoData d;
  // hardware_concurrency() may return 0 when the count is unknown, hence the floor of 1.
  d.processorCount = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGE_SIZE);
  // Dividing the pages first keeps the product small: 4194304 pages of 4096 bytes give 4096 * 4096
  // / 1024 = 16384 MiB. If sysconf fails, the size stays 0.
  if (pages > 0 && pageSize > 0) d.systemMemorySize = static_cast<int>((pages / 1024) * pageSize / 1024);
  std::ifstream cpu("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpu, line)) {
    if (line.rfind("model name", 0) == 0) {
      auto c = line.find(':');
      if (c != std::string::npos) d.processorType = std::string(Trim(line.substr(c + 1)));
      // The entry repeats for each logical processor; the first is enough.
      break;
    }
  }
  // Zero-filled with one byte held back, so the name stays terminated even when it is cut short.
  char host[256] = {0};
  if (::gethostname(host, sizeof(host) - 1) == 0) d.deviceName = host;
  std::ifstream mid("/etc/machine-id");
  // Without a readable file the identifier stays empty.
  std::getline(mid, d.deviceUniqueIdentifier);
  return d;
}

std::string LanguageFromLocale() {
  // The usual POSIX precedence for message locales; a variable set to an empty string counts as
  // unset.
  std::string loc = Environment::GetOr("LC_ALL", "");
  if (loc.empty()) loc = Environment::GetOr("LC_MESSAGES", "");
  if (loc.empty()) loc = Environment::GetOr("LANG", "");
  // "fr_FR.UTF-8" becomes "fr" and finds French. "C" becomes "c", matches no entry and ends up as
  // English, as does an empty locale.
  std::string code = ToLowerInvariant(loc.substr(0, 2));
  static const std::pair<const char*, const char*> table[] = {
      {"en", "English"}, {"fr", "French"},  {"de", "German"},     {"es", "Spanish"}, {"it", "Italian"},
      {"pt", "Portuguese"}, {"ru", "Russian"}, {"ar", "Arabic"}, {"tr", "Turkish"}, {"zh", "Chinese"},
      {"ja", "Japanese"}, {"ko", "Korean"},   {"id", "Indonesian"}, {"hi", "Hindi"}, {"pl", "Polish"}};
  for (auto& [c, n] : table)
    if (code == c) return n;
  return "English";
}

}  // namespace

void Platform::SetCommandLine(std::vector<std::string> args) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.args = std::move(args);
}

const std::vector<std::string>& Platform::commandLineArgs() { return S().args; }

bool Platform::HasArgument(std::string_view arg) {
  auto& a = S().args;
  // Compares whole arguments, so "--mode=squad" is not found by asking for "--mode".
  return std::find(a.begin(), a.end(), arg) != a.end();
}

std::string Platform::ArgumentValue(std::string_view name) {
  auto& a = S().args;
  std::string flag = std::string(name);
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The first match wins, and the next argument is taken as it is, even if it looks like a flag.
    // A flag in last place has no value and the search goes on.
    if (a[i] == flag && i + 1 < a.size()) return a[i + 1];
    // The size check keeps the index in range, and the '=' test stops "--mode" from matching
    // "--model=x". For "--mode=squad" the '=' is at index 6 and the value starts at 7.
    if (a[i].size() > flag.size() && a[i].compare(0, flag.size(), flag) == 0 && a[i][flag.size()] == '=')
      return a[i].substr(flag.size() + 1);
  }
  return {};
}

std::string Platform::persistentDataPath() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  // With HOME=/home/me and no XDG_DATA_HOME this gives /home/me/.local/share/zor. Setting an empty
  // path brings this default back.
  if (s.dataPath.empty()) {
    std::string base = Environment::GetOr("XDG_DATA_HOME", "");
    if (base.empty()) {
      std::string home = Environment::GetOr("HOME", "/tmp");
      base = home + "/.local/share";
    }
    s.dataPath = base + "/zor";
  }
  std::error_code ec;
  // Runs on each call, so a newly set path is created too. The error_code overload reports failure
  // without throwing, and the path is returned either way.
  std::filesystem::create_directories(s.dataPath, ec);
  return s.dataPath;
}

void Platform::SetPersistentDataPath(std::string path) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.dataPath = std::move(path);
}

std::string Platform::temporaryCachePath() {
  std::error_code ec;
  return std::filesystem::temp_directory_path(ec).string();
}

RuntimePlatform Platform::platform() { return S().platform; }
void Platform::SetPlatform(RuntimePlatform p) { S().platform = p; }

bool Platform::ParsePlatform(std::string_view text, RuntimePlatform& out) {
  // Unknown text leaves `out` untouched.
  std::string t = ToLowerInvariant(text);
  if (t == "android") out = RuntimePlatform::Android;
  else if (t == "linux") out = RuntimePlatform::LinuxPlayer;
  else if (t == "ios" || t == "iphone") out = RuntimePlatform::IPhonePlayer;
  else if (t == "windows") out = RuntimePlatform::WindowsPlayer;
  else if (t == "osx" || t == "macos") out = RuntimePlatform::OSXPlayer;
  else if (t == "editor") out = RuntimePlatform::LinuxEditor;
  else return false;
  return true;
}

std::string_view Platform::PlatformName(RuntimePlatform p) {
  switch (p) {
    case RuntimePlatform::LinuxPlayer: return "LinuxPlayer";
    case RuntimePlatform::Android: return "Android";
    case RuntimePlatform::IPhonePlayer: return "IPhonePlayer";
    case RuntimePlatform::WindowsPlayer: return "WindowsPlayer";
    case RuntimePlatform::OSXPlayer: return "OSXPlayer";
    case RuntimePlatform::LinuxEditor: return "LinuxEditor";
  }
  return "Unknown";
}

std::string_view Platform::GraphicsApiName(GraphicsDeviceType type) {
  switch (type) {
    case GraphicsDeviceType::Null: return "Null";
    case GraphicsDeviceType::OpenGLES3: return "OpenGLES3";
    case GraphicsDeviceType::Vulkan: return "Vulkan";
    case GraphicsDeviceType::OpenGLCore: return "OpenGLCore";
  }
  return "Unknown";
}

bool Platform::isMobilePlatform() {
  auto p = platform();
  return p == RuntimePlatform::Android || p == RuntimePlatform::IPhonePlayer;
}

bool Platform::isEditor() { return platform() == RuntimePlatform::LinuxEditor; }

const SystemInfoData& Platform::systemInfo() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  if (!s.info) s.info = ReadSystemInfo();
  // The reference points into the shared state: SetSystemInfo() changes what it shows, and Reset()
  // ends its validity.
  return *s.info;
}

void Platform::SetSystemInfo(const SystemInfoData& info) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.info = info;
}

std::string Platform::systemLanguage() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  // Later changes to the locale variables go unnoticed until Reset() drops the cached name.
  if (!s.language) s.language = LanguageFromLocale();
  return *s.language;
}

void Platform::SetSystemLanguage(std::string language) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.language = std::move(language);
}

std::string Platform::applicationVersion() { return "0.1.0"; }
std::string Platform::engineVersion() { return "zor-engine 0.1"; }
std::string Platform::productName() { return "Zor"; }

void Platform::Reset() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.args.clear();
  s.dataPath.clear();
  s.platform = RuntimePlatform::LinuxPlayer;
  s.info.reset();
  s.language.reset();
}

}  // namespace engine
