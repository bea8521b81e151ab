#pragma once
// What the game reads of its host: command-line arguments, the persistent data folder, platform identity, system
// information and the system language. All settable (by flags in the app and directly in tests).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// The platform the application runs on.
enum class RuntimePlatform {
  LinuxPlayer = 0,    ///< the Linux desktop build (default)
  Android = 1,        ///< an Android phone
  IPhonePlayer = 2,   ///< an iPhone
  WindowsPlayer = 3,  ///< the Windows desktop build
  OSXPlayer = 4,      ///< the macOS desktop build
  LinuxEditor = 5     ///< the editor on Linux
};

/// The device's kind.
enum class DeviceType { Unknown = 0, Handheld = 1, Console = 2, Desktop = 3 };

/// The graphics API of the (headless) renderer.
enum class GraphicsDeviceType { Null = 0, OpenGLES3 = 1, Vulkan = 2, OpenGLCore = 3 };

/// Facts about the machine, for quality detection and diagnostics.
struct SystemInfoData {
  int systemMemorySize = 0;    ///< MiB
  int processorCount = 1;
  int processorFrequency = 0;  ///< MHz
  std::string processorType;
  std::string deviceModel = "Linux Desktop";
  std::string deviceName = "localhost";
  std::string deviceUniqueIdentifier;
  std::string operatingSystem = "Linux";
  DeviceType deviceType = DeviceType::Desktop;
  std::string graphicsDeviceName = "Headless Renderer";
  std::string graphicsDeviceVendor = "None";
  std::string graphicsDeviceVersion = "Headless 1.0";
  int graphicsMemorySize = 1024;  ///< MiB
  GraphicsDeviceType graphicsDeviceType = GraphicsDeviceType::Null;
  int graphicsShaderLevel = 45;
  bool supportsComputeShaders = false;
  int maxTextureSize = 8192;
};

class Platform {
 public:
  /// Parses the process's arguments: flags the engine knows are consumed by the app; the rest are kept for the game.
  static void SetCommandLine(std::vector<std::string> args);
  /// Every argument (program name first), case preserved.
  static const std::vector<std::string>& commandLineArgs();
  /// True when the exact argument is present (e.g. "-skipDrop").
  static bool HasArgument(std::string_view arg);
  /// The value after `--name` or in `--name=value`, or empty.
  static std::string ArgumentValue(std::string_view name);

  /// The persistent data folder (XDG data home by default, or --data-dir); created on first use.
  static std::string persistentDataPath();
  static void SetPersistentDataPath(std::string path);
  /// A folder for temporary files.
  static std::string temporaryCachePath();

  static RuntimePlatform platform();
  static void SetPlatform(RuntimePlatform p);
  /// Parses "android", "linux", "ios", "windows", "osx" (ignoring case); false when unknown.
  static bool ParsePlatform(std::string_view text, RuntimePlatform& out);
  /// The platform's name as the engine reports it ("LinuxPlayer", "Android", ...).
  static std::string_view PlatformName(RuntimePlatform p);
  /// The graphics API's name ("Null", "OpenGLES3", "Vulkan", "OpenGLCore").
  static std::string_view GraphicsApiName(GraphicsDeviceType type);
  static bool isMobilePlatform();
  static bool isEditor();

  /// System information; the defaults are read from the machine where possible.
  static const SystemInfoData& systemInfo();
  static void SetSystemInfo(const SystemInfoData& info);

  /// The system language's English name ("English", "French", ...), from the locale by default.
  static std::string systemLanguage();
  static void SetSystemLanguage(std::string language);

  /// Application version and engine version strings.
  static std::string applicationVersion();
  static std::string engineVersion();
  static std::string productName();

  /// Restores every default (tests).
  static void Reset();
};

}  // namespace engine
