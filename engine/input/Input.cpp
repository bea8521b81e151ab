/*
 * Keeps one input state per application and serves both the calls that feed events and those that
 * read them. Feeding changes the state at once, so a read later in the same frame sees it. A hook
 * at the end of the frame then clears the one-frame facts and moves touches to their next phase,
 * while held keys and buttons stay. Without a current application, feeding does nothing and reads
 * give empty or zero values.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <bitset>
#include <set>

#include "engine/core/Application.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

constexpr int kMouseButtons = 3;

// A touch with the bookkeeping that lets a quick tap show both its start and its end.
struct TouchState {
  Touch touch;
  bool seen = false;        // a frame has reported it since it began
  bool pendingEnd = false;  // lifted before any frame saw it
  bool pendingCancel = false;
};

// Per-application input state; cleared by the end-of-frame hook.
class InputState {
 public:
  InputState() {
    if (auto* app = Application::Current()) {
      // The lambda holds this, so the state must stay at the same address for as long as the hook
      // can run.
      app->AddFrameHook(FramePhase::EndOfFrame, [this] { EndFrame(); });
    }
  }

  void EndFrame() {
    // Finished touches go first, before the loop below turns pending ones into Ended. The other
    // order would drop a quick tap before a frame could read its end.
    std::erase_if(touches, [](const TouchState& t) {
      return t.seen && (t.touch.phase == TouchPhase::Ended || t.touch.phase == TouchPhase::Canceled);
    });
    for (auto& t : touches) {
      t.touch.deltaPosition = Vector2::zero();
      // A tap begun and lifted before a frame shows Began in that frame, becomes Ended here, and
      // is erased at the end of the next one.
      if (t.pendingEnd || t.pendingCancel) {
        t.touch.phase = t.pendingCancel ? TouchPhase::Canceled : TouchPhase::Ended;
        t.pendingEnd = t.pendingCancel = false;
      } else if (t.touch.phase != TouchPhase::Ended && t.touch.phase != TouchPhase::Canceled) {
        t.touch.phase = TouchPhase::Stationary;
      }
      t.seen = true;
    }
    // Only the edge sets are cleared; keys and buttons hold until a release or a reset.
    keysDown.reset();
    keysUp.reset();
    for (int i = 0; i < kMouseButtons; ++i) buttonsDown[i] = buttonsUp[i] = false;
    mouseDelta = Vector2::zero();
    typed.clear();
  }

  // Finds the touch that is still down for this finger. Finished or pending ones are skipped, so a
  // finger id can start a new touch while its old one is still listed.
  TouchState* Find(int fingerId) {
    for (auto& t : touches) {
      if (t.touch.fingerId == fingerId && t.touch.phase != TouchPhase::Ended && t.touch.phase != TouchPhase::Canceled &&
          !t.pendingEnd && !t.pendingCancel)
        return &t;
    }
    return nullptr;
  }

  std::vector<TouchState> touches;
  std::bitset<kKeyCodeCount> keys, keysDown, keysUp;
  bool buttons[kMouseButtons] = {}, buttonsDown[kMouseButtons] = {}, buttonsUp[kMouseButtons] = {};
  Vector2 mouse, mouseDelta;
  bool mousePresent = false;
  std::string typed;
  // Axis names already reported; neither the end of a frame nor a reset clears them.
  std::set<std::string, std::less<>> unknownAxes;
};

// Gives null when no application is current, so callers must test it before use.
InputState* State() {
  auto* app = Application::Current();
  return app ? &app->Service<InputState>() : nullptr;
}

// Maps a key to its bit, or -1 for None and for values outside the bitset, which must not be
// indexed.
int KeyIndex(KeyCode key) {
  int k = static_cast<int>(key);
  return (k > 0 && k < kKeyCodeCount) ? k : -1;
}

bool ValidButton(int button) {
  if (button >= 0 && button < kMouseButtons) return true;
  Log::Error("Input: mouse button " + std::to_string(button) + " does not exist (use 0, 1 or 2).");
  return false;
}

void EndOrCancel(int fingerId, bool cancel) {
  auto* s = State();
  if (!s) return;
  TouchState* t = s->Find(fingerId);
  if (!t) {
    Log::Warning("Input: no touch with finger id " + std::to_string(fingerId) + " is down.");
    return;
  }
  // No frame has seen this touch yet, so it keeps Began and the end is only noted. EndFrame
  // applies it later.
  if (!t->seen && t->touch.phase == TouchPhase::Began) {
    (cancel ? t->pendingCancel : t->pendingEnd) = true;
  } else {
    t->touch.phase = cancel ? TouchPhase::Canceled : TouchPhase::Ended;
  }
}

}  // namespace

int Input::touchCount() {
  auto* s = State();
  return s ? static_cast<int>(s->touches.size()) : 0;
}

Touch Input::GetTouch(int index) {
  auto* s = State();
  if (!s || index < 0 || index >= static_cast<int>(s->touches.size())) {
    Log::Error("Input.GetTouch: index " + std::to_string(index) + " is out of range (" + std::to_string(touchCount()) +
               " touches).");
    return Touch{};
  }
  // Returns a copy, so a caller's Touch does not follow later moves.
  return s->touches[static_cast<std::size_t>(index)].touch;
}

std::vector<Touch> Input::touches() {
  std::vector<Touch> out;
  if (auto* s = State()) {
    out.reserve(s->touches.size());
    for (auto& t : s->touches) out.push_back(t.touch);
  }
  return out;
}

bool Input::GetKey(KeyCode key) {
  auto* s = State();
  int k = KeyIndex(key);
  return s && k >= 0 && s->keys[k];
}
bool Input::GetKeyDown(KeyCode key) {
  auto* s = State();
  int k = KeyIndex(key);
  return s && k >= 0 && s->keysDown[k];
}
// A key pressed and released between two frames reports both down and up in the next, though
// GetKey is already false.
bool Input::GetKeyUp(KeyCode key) {
  auto* s = State();
  int k = KeyIndex(key);
  return s && k >= 0 && s->keysUp[k];
}
bool Input::anyKey() {
  auto* s = State();
  if (!s) return false;
  return s->keys.any() || s->buttons[0] || s->buttons[1] || s->buttons[2];
}

bool Input::mousePresent() {
  auto* s = State();
  return s && s->mousePresent;
}

Vector3 Input::mousePosition() {
  auto* s = State();
  return s ? Vector3(s->mouse.x, s->mouse.y, 0.0f) : Vector3::zero();
}
Vector2 Input::mouseDelta() {
  auto* s = State();
  return s ? s->mouseDelta : Vector2::zero();
}
bool Input::GetMouseButton(int button) {
  auto* s = State();
  // The button check comes first, so a bad number is logged even without an application, and the
  // array is never indexed with it.
  return ValidButton(button) && s && s->buttons[button];
}
bool Input::GetMouseButtonDown(int button) {
  auto* s = State();
  return ValidButton(button) && s && s->buttonsDown[button];
}
bool Input::GetMouseButtonUp(int button) {
  auto* s = State();
  return ValidButton(button) && s && s->buttonsUp[button];
}

float Input::GetAxis(std::string_view axisName) {
  auto* s = State();
  if (!s) return 0.0f;
  if (axisName == "Mouse X") return s->mouseDelta.x * kMouseAxisScale;
  if (axisName == "Mouse Y") return s->mouseDelta.y * kMouseAxisScale;
  // insert reports true only for a new name, which limits the error to one per name even when
  // polled each frame.
  if (s->unknownAxes.insert(std::string(axisName)).second) {
    Log::Error("Input: axis \"" + std::string(axisName) + "\" is not set up.");
  }
  return 0.0f;
}

std::string Input::inputString() {
  auto* s = State();
  return s ? s->typed : std::string();
}

void Input::BeginTouch(int fingerId, const Vector2& position) {
  auto* s = State();
  if (!s) return;
  if (s->Find(fingerId)) {
    Log::Warning("Input: finger id " + std::to_string(fingerId) + " is already down; moving it.");
    MoveTouch(fingerId, position);
    return;
  }
  TouchState t;
  t.touch.fingerId = fingerId;
  t.touch.position = position;
  t.touch.phase = TouchPhase::Began;
  s->touches.push_back(t);
}

void Input::MoveTouch(int fingerId, const Vector2& position) {
  auto* s = State();
  if (!s) return;
  TouchState* t = s->Find(fingerId);
  if (!t) {
    Log::Warning("Input: no touch with finger id " + std::to_string(fingerId) + " is down.");
    return;
  }
  // Adds up, so several moves in one frame give the whole distance: 100 to 110 to 130 gives 30.
  // The old position must be read before it is replaced below.
  t->touch.deltaPosition += position - t->touch.position;
  t->touch.position = position;
  // A touch that moves before its first frame ends stays Began, so readers do not miss the start.
  if (t->touch.phase != TouchPhase::Began) t->touch.phase = TouchPhase::Moved;
}

void Input::EndTouch(int fingerId) { EndOrCancel(fingerId, false); }
void Input::CancelTouch(int fingerId) { EndOrCancel(fingerId, true); }

void Input::PressKey(KeyCode key) {
  auto* s = State();
  int k = KeyIndex(key);
  // Repeats from a held key stop here and cannot raise a second down event.
  if (!s || k < 0 || s->keys[k]) return;
  s->keys[k] = true;
  s->keysDown[k] = true;
}

void Input::ReleaseKey(KeyCode key) {
  auto* s = State();
  int k = KeyIndex(key);
  if (!s || k < 0 || !s->keys[k]) return;
  s->keys[k] = false;
  s->keysUp[k] = true;
}

void Input::SetMousePosition(const Vector2& position) {
  auto* s = State();
  if (!s) return;
  s->mousePresent = true;
  s->mouseDelta += position - s->mouse;
  s->mouse = position;
}

void Input::PressMouseButton(int button) {
  auto* s = State();
  if (!ValidButton(button) || !s) return;
  // Set before the repeat check, so even an ignored press marks the mouse as present.
  s->mousePresent = true;
  if (s->buttons[button]) return;
  s->buttons[button] = true;
  s->buttonsDown[button] = true;
}

void Input::ReleaseMouseButton(int button) {
  auto* s = State();
  if (!ValidButton(button) || !s || !s->buttons[button]) return;
  s->buttons[button] = false;
  s->buttonsUp[button] = true;
}

void Input::TypeText(std::string_view utf8) {
  if (auto* s = State()) s->typed.append(utf8);
}

// Drops everything silently: no up events and no Ended or Canceled phases are reported. The mouse
// position and presence are kept. Ending a dropped finger later only logs a warning.
void Input::ResetInputAxes() {
  auto* s = State();
  if (!s) return;
  s->touches.clear();
  s->keys.reset();
  s->keysDown.reset();
  s->keysUp.reset();
  for (int i = 0; i < kMouseButtons; ++i) s->buttons[i] = s->buttonsDown[i] = s->buttonsUp[i] = false;
  s->mouseDelta = Vector2::zero();
  s->typed.clear();
}

}  // namespace engine
