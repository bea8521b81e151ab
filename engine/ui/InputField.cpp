/*
 * Keeps an edited string that changes through one path: Filter drops characters the content type
 * or limit refuses, and Apply stores the result, refreshes the label and raises onValueChanged.
 * Clicks and selection turn focus on; Return, deselection and disabling turn it off through
 * DeactivateInputField, which raises onEndEdit. Typed text is taken only while focused.
 */
#include "engine/ui/InputField.h"

#include "engine/input/Input.h"
#include "engine/text/Text.h"
#include "engine/ui/PointerEventData.h"

namespace engine {
namespace {

bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool IsAsciiLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
bool IsLetter(char32_t c) {
  // Letters: ASCII letters and every non-ASCII character that is not white space or a symbol block.
  if (IsAsciiLetter(c)) return true;
  // Starting at 0xC0 skips the Latin-1 signs below it; 0xD7 and 0xF7 are the multiplication and
  // division signs, which sit among the letters.
  return c >= 0xC0 && !IsWhiteSpace(c) && !(c >= 0x2000 && c <= 0x2BFF) && c != 0xD7 && c != 0xF7;
}

std::size_t Utf16Units(char32_t c) { return c >= 0x10000 ? 2 : 1; }

}  // namespace

// Judges c against the text accepted so far, so the answer depends on position: '-' passes only as
// the first character, and '.' only once.
bool InputField::Accepts(char32_t c, const std::u32string& current) const {
  if (c == U'\n' || c == U'\r' || c == 0) return false;
  switch (contentType_) {
    case ContentType::Standard:
    case ContentType::Autocorrected:
    case ContentType::Password:
      return true;
    case ContentType::IntegerNumber:
      return IsDigit(c) || (c == U'-' && current.empty());
    case ContentType::DecimalNumber:
      return IsDigit(c) || (c == U'-' && current.empty()) || (c == U'.' && current.find(U'.') == std::u32string::npos);
    case ContentType::Pin:
      return IsDigit(c);
    case ContentType::Alphanumeric:
      return IsDigit(c) || IsAsciiLetter(c);
    case ContentType::Name:
      if (c == U' ') return !current.empty() && current.back() != U' ';
      if (c == U'\'') return !current.empty() && current.back() != U' ' && current.back() != U'\'';
      return IsLetter(c);
    case ContentType::EmailAddress:
      if (c == U'@') return current.find(U'@') == std::u32string::npos && !current.empty();
      return IsDigit(c) || IsAsciiLetter(c) ||
             std::u32string_view(U"!#$%&'*+-/=?^_`{|}~.").find(c) != std::u32string_view::npos;
  }
  return true;
}

// The existing text is taken as it is; only the new characters are checked, each against
// everything kept before it.
std::string InputField::Filter(std::string_view text, std::string_view existing) const {
  std::u32string out = ToUtf32(existing);
  std::size_t units = Utf16Length(existing);
  for (char32_t c : ToUtf32(text)) {
    if (!Accepts(c, out)) continue;
    const std::size_t n = Utf16Units(c);
    // A character that does not fit is skipped without ending the loop, so a shorter one after it
    // may still go in: with a limit of 3, "ab", an emoji and "c" give "abc".
    if (characterLimit_ > 0 && units + n > static_cast<std::size_t>(characterLimit_)) continue;
    if (contentType_ == ContentType::Name && (out.empty() || out.back() == U' ')) c = ToUpperInvariant(c);
    out.push_back(c);
    units += n;
  }
  return ToUtf8(out);
}

void InputField::Apply(std::string text, bool notify) {
  // Input that was refused entirely leaves the text equal, so no change event is raised, but the
  // label is still refreshed.
  if (text == text_) {
    UpdateLabel();
    return;
  }
  text_ = std::move(text);
  UpdateLabel();
  if (notify) onValueChanged.Raise(text_);
}

void InputField::SetText(std::string_view text) { Apply(Filter(text, {}), true); }
void InputField::SetTextWithoutNotify(std::string_view text) { Apply(Filter(text, {}), false); }

void InputField::SetCharacterLimit(int limit) {
  characterLimit_ = limit < 0 ? 0 : limit;
  if (characterLimit_ > 0 && Utf16Length(text_) > static_cast<std::size_t>(characterLimit_)) {
    Apply(Utf16Left(text_, static_cast<std::size_t>(characterLimit_)), true);
  }
}

void InputField::SetContentType(ContentType type) {
  contentType_ = type;
  UpdateLabel();
}

void InputField::SetTextComponent(Text* text) {
  textComponent_ = text;
  UpdateLabel();
}

void InputField::SetPlaceholder(Graphic* placeholder) {
  placeholder_ = placeholder;
  UpdateLabel();
}

std::string InputField::displayText() const {
  if (contentType_ == ContentType::Password || contentType_ == ContentType::Pin) {
    // Counts code points and not bytes, so an accented letter of two UTF-8 bytes shows one '*'.
    return std::string(ToUtf32(text_).size(), '*');
  }
  return text_;
}

void InputField::UpdateLabel() {
  if (Text* t = textComponent_.get()) t->SetText(displayText());
  if (Graphic* p = placeholder_.get()) p->SetEnabled(text_.empty());
}

void InputField::ActivateInputField() {
  if (focused_ || !isActiveAndEnabled() || !IsInteractable()) return;
  focused_ = true;
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  // Cleared before the event, so a handler that calls back in here returns at once and onEndEdit
  // is not raised twice.
  focused_ = false;
  onEndEdit.Raise(text_);
}

void InputField::ProcessTyped(std::string_view typed) {
  if (!focused_ || typed.empty()) return;
  std::string text = text_;
  bool end = false;
  std::string pending;
  for (char32_t c : ToUtf32(typed)) {
    if (c == U'\n' || c == U'\r') {
      end = true;
      break;
    }
    if (c == U'\b') {
      // Earlier characters are filtered before the delete, so it removes the last accepted one. In
      // an integer field "1a\b" first becomes "1" and then empty; deleting from the raw input
      // would have removed the "a" and left "1".
      text = Filter(pending, text);
      pending.clear();
      std::u32string u = ToUtf32(text);
      if (!u.empty()) u.pop_back();
      text = ToUtf8(u);
      continue;
    }
    AppendUtf8(pending, c);
  }
  text = Filter(pending, text);
  // One Apply covers the whole batch, so onValueChanged is raised at most once, and before
  // onEndEdit, which then gets the final text.
  Apply(std::move(text), true);
  if (end) DeactivateInputField();
}

void InputField::OnPointerClick(PointerEventData& eventData) {
  if (eventData.button != PointerButton::Left) return;
  ActivateInputField();
}

void InputField::OnUpdateSelected(BaseEventData&) {
  if (!focused_) return;
  ProcessTyped(Input::inputString());
  // Return may arrive as typed text, as a key press or as both; the focus flag keeps that to a
  // single onEndEdit.
  if (focused_ && Input::GetKeyDown(KeyCode::Return)) DeactivateInputField();
}

void InputField::OnSelect(BaseEventData& eventData) {
  Selectable::OnSelect(eventData);
  ActivateInputField();
}

void InputField::OnDeselect(BaseEventData& eventData) {
  DeactivateInputField();
  Selectable::OnDeselect(eventData);
}

void InputField::OnEnable() {
  Selectable::OnEnable();
  UpdateLabel();
}

void InputField::OnDisable() {
  // Disabling while editing also reports the text through onEndEdit, before the base class handles
  // the switch-off.
  DeactivateInputField();
  Selectable::OnDisable();
}

}  // namespace engine
