#pragma once
// engine::UISystem: the toolkit's per-application state (an Application service). It keeps the registries of
// rect transforms and canvases, a generation counter that invalidates cached canvas membership, and the two frame
// hooks: pointer dispatch by the current event system in the Input phase, and the layout pass at the end of the
// frame. Not for game code.
#include <cstdint>
#include <vector>

namespace engine {

class Canvas;
class EventSystem;
class RectTransform;

class UISystem {
 public:
  UISystem();
  ~UISystem();
  UISystem(const UISystem&) = delete;
  UISystem& operator=(const UISystem&) = delete;

  /// The current application's toolkit state (created on first use), or nullptr without an application.
  static UISystem* Get();

  /// Bumped whenever a canvas, scaler, rect transform or graphic appears, goes, is reparented or a canvas is
  /// switched on or off.
  std::uint64_t generation() const { return generation_; }
  void Bump() {
    ++generation_;
    ++layoutVersion_;
  }
  /// Changes whenever any layout input may have changed (a layout value, a scaler or canvas setting, the screen
  /// size, or anything that bumps the generation): computed rectangles of an older version are recomputed.
  std::uint64_t layoutVersion();
  void BumpLayout() { ++layoutVersion_; }

  void Register(RectTransform* rt);
  void Unregister(RectTransform* rt);
  void Register(Canvas* canvas);
  void Unregister(Canvas* canvas);
  /// Live canvases in creation order.
  const std::vector<Canvas*>& canvases() const { return canvases_; }

  /// Event systems in the order they were enabled; the first is current.
  std::vector<EventSystem*>& eventSystems() { return eventSystems_; }

  /// Lays out every active rect transform (each once).
  void LayoutAll();
  /// Nonzero while a layout pass runs: a rect transform computed in this pass is not computed again.
  std::uint64_t layoutPass() const { return pass_; }

 private:
  void DispatchInput();

  std::uint64_t generation_ = 1;
  std::uint64_t layoutVersion_ = 1;
  int screenWidth_ = 0;
  int screenHeight_ = 0;
  std::uint64_t pass_ = 0;
  std::uint64_t passCounter_ = 0;
  std::vector<RectTransform*> rects_;
  std::vector<Canvas*> canvases_;
  std::vector<EventSystem*> eventSystems_;
  int inputHook_ = 0;
  int layoutHook_ = 0;
  int painter_ = 0;
};

}  // namespace engine
