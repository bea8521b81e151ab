/*
 * Decides where capture files go and reports whether they arrived. PathFor reduces a requested
 * name to a plain file name and joins it to the current folder; CaptureAndReport takes such a
 * path, requests the capture and logs the outcome. The formatting helpers give values a uniform
 * look in log lines.
 */
#include "diagnostics/ReviewCaptureFiles.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/core/Singleton.h"
#include "engine/os/Platform.h"
#include "engine/render/ScreenCapture.h"

namespace Zor::DebugTools {
namespace {

// Held per application, so a folder set for one application does not carry over to another in the
// same process.
struct FolderSetting {
  std::string folder;
};

// Works on single bytes, so a two-byte UTF-8 letter such as "é" turns into two underscores.
bool SafeChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '-';
}

}  // namespace

std::string ReviewCaptureFiles::Folder() {
  const std::string& set = engine::PerApplication<FolderSetting>().folder;
  return set.empty() ? engine::Platform::persistentDataPath() : set;
}

void ReviewCaptureFiles::SetFolder(std::string folder) { engine::PerApplication<FolderSetting>().folder = std::move(folder); }

// Both kinds of slash separate on every platform: "a\b/c d.png" becomes "c_d.png". A name with
// nothing left, such as "shots/", becomes "capture.png".
std::string ReviewCaptureFiles::PathFor(std::string_view fileName) {
  const std::size_t slash = fileName.find_last_of("/\\");
  if (slash != std::string_view::npos) fileName.remove_prefix(slash + 1);
  std::string name;
  for (char c : fileName) name += SafeChar(c) ? c : '_';
  // A name of dots only would name the folder itself or its parent.
  if (name.find_first_not_of('.') == std::string::npos) name = "capture" + name + ".png";
  return (std::filesystem::path(Folder()) / name).string();
}

engine::Routine ReviewCaptureFiles::CaptureAndReport(std::string path, std::string prefix) {
  engine::ScreenCapture::CaptureScreenshot(path, 1);
  co_await engine::WaitForSecondsRealtime(2.0);
  // With the error code the check does not throw on a file system error; such an error is logged
  // as "False". So is a file that arrives after the two seconds.
  std::error_code ec;
  const bool exists = std::filesystem::exists(path, ec);
  engine::Log::Info(prefix + path + " exists=" + Truth(exists));
}

const char* ReviewCaptureFiles::Truth(bool value) { return value ? "True" : "False"; }

std::string ReviewCaptureFiles::Format(const engine::Vector3& v) { return fmt::format("({:.2f}, {:.2f}, {:.2f})", v.x, v.y, v.z); }

std::string ReviewCaptureFiles::Format(const engine::Vector2& v) { return fmt::format("({:.2f}, {:.2f})", v.x, v.y); }

std::string ReviewCaptureFiles::Format(const engine::Rect& r) {
  return fmt::format("(x:{:.2f}, y:{:.2f}, width:{:.2f}, height:{:.2f})", r.x, r.y, r.width, r.height);
}

std::string ReviewCaptureFiles::Format(const engine::Bounds& b) {
  return "Center: " + Format(b.center) + ", Extents: " + Format(b.extents);
}

}  // namespace Zor::DebugTools
