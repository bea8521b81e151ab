/*
 * Connects the toolkit to the application's frame: input is dispatched in the Input phase, and
 * rectangles are laid out at the end of the frame. It also registers the canvas painter for screen
 * captures and keeps non-owning lists of rect transforms and canvases, which must unregister
 * before they die.
 */
#include "engine/ui/UISystem.h"

#include <algorithm>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/render/ScreenCapture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasPainter.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {

// The service of the current application, cached: the lookup by type is too slow for every layout step. The
// service clears the cache when it is destroyed, before its application can be replaced.
UISystem* g_cached = nullptr;
const Application* g_cachedApp = nullptr;

}  // namespace

UISystem::UISystem() {
  if (auto* app = Application::Current()) {
    inputHook_ = app->AddFrameHook(FramePhase::Input, [this] { DispatchInput(); });
    layoutHook_ = app->AddFrameHook(FramePhase::EndOfFrame, [this] { LayoutAll(); });
    painter_ = ScreenCapture::AddPainter([](DecodedImage& image, float scale) { CanvasPainter::Paint(image, scale); });
  }
}

UISystem::~UISystem() {
  ScreenCapture::RemovePainter(painter_);
  if (g_cached == this) {
    g_cached = nullptr;
    g_cachedApp = nullptr;
  }
}

UISystem* UISystem::Get() {
  auto* app = Application::Current();
  if (!app) return nullptr;
  if (app == g_cachedApp && g_cached) return g_cached;
  g_cached = &app->Service<UISystem>();
  g_cachedApp = app;
  return g_cached;
}

// The screen size is polled here, so a resize raises the version at the next query without any
// notification.
std::uint64_t UISystem::layoutVersion() {
  const int w = Screen::width(), h = Screen::height();
  if (w != screenWidth_ || h != screenHeight_) {
    screenWidth_ = w;
    screenHeight_ = h;
    ++layoutVersion_;
  }
  return layoutVersion_;
}

void UISystem::Register(RectTransform* rt) {
  rt->registryIndex_ = rects_.size();
  rects_.push_back(rt);
}

// Removes in constant time by moving the last entry into the gap and correcting its index, so the
// order of rects_ is not stable. The check ignores a transform that is not registered at its
// index.
void UISystem::Unregister(RectTransform* rt) {
  const std::size_t i = rt->registryIndex_;
  if (i >= rects_.size() || rects_[i] != rt) return;
  rects_[i] = rects_.back();
  rects_[i]->registryIndex_ = i;
  rects_.pop_back();
}

void UISystem::Register(Canvas* canvas) { canvases_.push_back(canvas); }

// Erasing in place keeps the creation order that canvases() promises.
void UISystem::Unregister(Canvas* canvas) { std::erase(canvases_, canvas); }

void UISystem::LayoutAll() {
  // A call made during a pass returns at once. Pre-incrementing gives each pass a new nonzero
  // number, as 0 means that none is running.
  if (pass_ != 0) return;
  pass_ = ++passCounter_;
  // Indexing with a fresh size check tolerates rects_ growing during UpdateLayout, where iterators
  // could be invalidated.
  for (std::size_t i = 0; i < rects_.size(); ++i) {
    RectTransform* rt = rects_[i];
    if (rt->IsDestroyed() || !rt->gameObject()->activeInHierarchy()) continue;
    rt->UpdateLayout();
  }
  pass_ = 0;
}

void UISystem::DispatchInput() {
  if (EventSystem* es = EventSystem::current()) es->Tick();
}

}  // namespace engine
