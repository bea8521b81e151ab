#pragma once
// engine::DeepLinks: links into the application. The launch link is the value of the command-line option
// `--deep-link URL` (or `--deep-link=URL`); links that arrive while the application runs are delivered through
// Activate, which the platform layer (and tests) call, and raised as the `activated` event on the main thread.
// Per application.
#include <string>

#include "engine/core/Event.h"

namespace engine {

class DeepLinks {
 public:
  /// The most recent link: the launch link until another arrives; empty when there is none.
  static std::string absoluteUrl();
  /// Raised with each link delivered while running (not with the launch link).
  static Event<const std::string&>& activated();
  /// Delivers a link: sets absoluteUrl and raises `activated` (posted to the main thread when called elsewhere).
  static void Activate(std::string url);
};

}  // namespace engine
