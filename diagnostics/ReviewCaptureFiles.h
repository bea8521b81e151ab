#pragma once
// ReviewCaptureFiles: where the review screenshots of the capture and preview probes go, and the shared capture
// step. Every file lands in one folder (the app's --capture-dir when given, else its data folder) under a fixed file
// name; a name from authored content keeps only its last path component, and any character outside letters, digits,
// '.', '_' and '-' becomes '_', so no outside value can steer a write elsewhere. The write itself is the engine's
// screen capture (an owner-only temporary file renamed into place). Also the log formats the probes share. Main
// thread only.
#include <string>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/math/Bounds.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace Zor::DebugTools {

class ReviewCaptureFiles {
 public:
  /// The folder of this application's review files.
  static std::string Folder();
  /// Moves this application's review files to `folder` (the app's --capture-dir); empty restores the data folder.
  static void SetFolder(std::string folder);
  /// The full path of `fileName` in the folder, the name made safe as described above.
  static std::string PathFor(std::string_view fileName);

  /// Captures the screen (scale 1) to `path`, waits 2 s of real time, then logs `prefix` + path + " exists=" and
  /// whether the file exists.
  static engine::Routine CaptureAndReport(std::string path, std::string prefix);

  /// "True" or "False".
  static const char* Truth(bool value);
  /// "(x, y, z)" with two decimals.
  static std::string Format(const engine::Vector3& v);
  /// "(x, y)" with two decimals.
  static std::string Format(const engine::Vector2& v);
  /// "(x:.., y:.., width:.., height:..)" with two decimals.
  static std::string Format(const engine::Rect& r);
  /// "Center: (..), Extents: (..)".
  static std::string Format(const engine::Bounds& b);
};

}  // namespace Zor::DebugTools
