#pragma once
// engine::InputField: a single-line editable text. A tap (click) or selection focuses it and shows the on-screen
// keyboard; while focused it takes the frame's typed text (Input::inputString: "\b" deletes the last character)
// and ends editing on Return (the key or "\n"), on losing the selection and when switched off, raising onEndEdit.
//
// The character limit counts UTF-16 code units (0: none); a character that would not fit whole (an emoji needs two
// units) is not added. The content type restricts the characters accepted, both typed and set from code; Password
// and Pin show one '*' per character in the text component. The placeholder graphic is enabled exactly while the text
// is empty.
#include <string>
#include <string_view>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace engine {

class InputField : public Selectable, public IPointerClickHandler, public IUpdateSelectedHandler {
  ZOR_COMPONENT(InputField)

 public:
  /// Which characters are accepted and how the text shows.
  enum class ContentType {
    Standard = 0,       ///< anything but a line break
    Autocorrected = 1,  ///< as Standard
    IntegerNumber = 2,  ///< digits, and a leading '-'
    DecimalNumber = 3,  ///< digits, one '.', and a leading '-'
    Alphanumeric = 4,   ///< ASCII letters and digits
    Name = 5,           ///< letters, single spaces and apostrophes; each word starts upper-case
    EmailAddress = 6,   ///< ASCII letters, digits, one '@' and !#$%&'*+-/=?^_`{|}~.
    Password = 7,       ///< anything but a line break, shown masked
    Pin = 8             ///< digits, shown masked
  };

  const std::string& text() const { return text_; }
  /// Sets the text (filtered by the content type, cut to the limit); raises onValueChanged when it changes.
  void SetText(std::string_view text);
  void SetTextWithoutNotify(std::string_view text);
  /// The limit in UTF-16 code units (0 by default: none; negative values are taken as 0). Lowering it cuts the text.
  int characterLimit() const { return characterLimit_; }
  void SetCharacterLimit(int limit);
  ContentType contentType() const { return contentType_; }
  void SetContentType(ContentType type);
  /// The text component that shows the text.
  Text* textComponent() const { return textComponent_.get(); }
  void SetTextComponent(Text* text);
  /// The graphic shown while the text is empty.
  Graphic* placeholder() const { return placeholder_.get(); }
  void SetPlaceholder(Graphic* placeholder);

  /// True while editing.
  bool isFocused() const { return focused_; }
  /// True while the on-screen keyboard is up (while editing).
  bool keyboardVisible() const { return focused_; }
  /// Starts editing (when active, enabled and interactable).
  void ActivateInputField();
  /// Ends editing and raises onEndEdit (nothing when not editing).
  void DeactivateInputField();
  /// Applies typed text as if typed while focused ("\b" deletes, "\n" or "\r" ends editing); nothing when not
  /// focused.
  void ProcessTyped(std::string_view typed);

  /// The text as the text component shows it (masked for Password and Pin).
  std::string displayText() const;

  /// Raised with the new text after every change.
  Event<const std::string&> onValueChanged;
  /// Raised with the text when editing ends.
  Event<const std::string&> onEndEdit;

  void OnPointerClick(PointerEventData& eventData) override;
  void OnUpdateSelected(BaseEventData& eventData) override;
  void OnSelect(BaseEventData& eventData) override;
  void OnDeselect(BaseEventData& eventData) override;
  void OnEnable() override;
  void OnDisable() override;

  ZOR_FIELDS(interactable_, targetGraphic_, transition_, colors_, text_, characterLimit_, contentType_, textComponent_,
             placeholder_)

 private:
  std::string Filter(std::string_view text, std::string_view existing) const;
  bool Accepts(char32_t c, const std::u32string& current) const;
  void Apply(std::string text, bool notify);
  void UpdateLabel();

  std::string text_;
  int characterLimit_ = 0;
  ContentType contentType_ = ContentType::Standard;
  Ref<Text> textComponent_;
  Ref<Graphic> placeholder_;
  bool focused_ = false;
};

}  // namespace engine
