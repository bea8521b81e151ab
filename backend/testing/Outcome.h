#pragma once
// Test helper: records what a client's done(ok, text) callback received.
#include <string>

#include "backend/QamReply.h"

namespace Zor::Backend::Testing {

struct Outcome {
  int calls = 0;
  bool ok = false;
  std::string text;

  /// A done callback that records into this outcome (which must outlive the routine).
  QamDone Done() {
    return [this](bool o, const std::string& t) {
      ++calls;
      ok = o;
      text = t;
    };
  }
};

}  // namespace Zor::Backend::Testing
