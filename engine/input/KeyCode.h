#pragma once
// engine::KeyCode: the keyboard keys the engine reports.

namespace engine {

/// A keyboard key.
enum class KeyCode {
  None = 0,
  Return = 13,  ///< the Enter / Return key
  Escape = 27,
  Space = 32,
  Alpha0 = 48,  ///< the digit keys of the main block, 0 to 9
  Alpha1,
  Alpha2,
  Alpha3,
  Alpha4,
  Alpha5,
  Alpha6,
  Alpha7,
  Alpha8,
  Alpha9,
  A = 97,  ///< the letter keys, A to Z
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  UpArrow = 273,
  DownArrow = 274,
  RightArrow = 275,
  LeftArrow = 276,
  F1 = 282,
  F2 = 283,
  F3 = 284,
  F4 = 285,
  RightShift = 303,
  LeftShift = 304,
  RightControl = 305,
  LeftControl = 306,
  RightAlt = 307,
  LeftAlt = 308,
};

/// One past the largest key value.
inline constexpr int kKeyCodeCount = 309;

}  // namespace engine
