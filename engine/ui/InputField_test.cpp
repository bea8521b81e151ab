/*
 * Drives an input field through simulated taps, typed text and keys, and also through direct calls
 * to its setters. The fixture builds an event system and a canvas with one field, and records each
 * raised event in order. Typed text reaches the field only when a frame runs, so the tests call
 * Step after TypeText and before checking.
 */
#include "engine/ui/InputField.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/testing/EngineTest.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/StandaloneInputModule.h"
#include "engine/ui/UITestDriver.h"

namespace engine {
namespace {

using testing::UITestDriver;

class InputFieldTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    auto* es = GameObject::Create("EventSystem");
    es->AddComponent<EventSystem>();
    es->AddComponent<StandaloneInputModule>();
    auto* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<GraphicRaycaster>();
    auto* go = GameObject::Create("NameInput", canvas->transform());
    go->AddComponent<Image>();
    field = go->AddComponent<InputField>().get();
    go->GetComponent<RectTransform>()->SetSizeDelta({400, 60});
    auto* placeholder = GameObject::Create("Placeholder", go->transform())->AddComponent<Text>().get();
    placeholder->SetText("Enter name");
    // Neither label is a raycast target, so a tap hits the field's own Image.
    placeholder->SetRaycastTarget(false);
    auto* text = GameObject::Create("Text", go->transform())->AddComponent<Text>().get();
    text->SetRaycastTarget(false);
    // Anchors at opposite corners with no extra size stretch both labels over the whole field.
    for (Text* t : {placeholder, text}) {
      auto* rt = t->GetComponent<RectTransform>();
      rt->SetAnchorMin({0, 0});
      rt->SetAnchorMax({1, 1});
      rt->SetSizeDelta({0, 0});
    }
    field->SetPlaceholder(placeholder);
    field->SetTextComponent(text);
    // Recording starts after the labels are wired up; tests compare these lists to check how often
    // events are raised as well as their text.
    field->onValueChanged.Add([this](const std::string& s) { values.push_back(s); });
    field->onEndEdit.Add([this](const std::string& s) { ends.push_back(s); });
  }
  InputField* field = nullptr;
  std::vector<std::string> values, ends;
};

const std::string kGrin = "\xF0\x9F\x98\x80";  // U+1F600, two UTF-16 units

TEST_F(InputFieldTest, CharacterLimitCountsUtf16UnitsAndNeverSplitsAnEmoji) {
  field->SetCharacterLimit(3);
  field->SetText("ab" + kGrin);  // 4 units: the emoji does not fit whole and is dropped
  EXPECT_EQ(field->text(), "ab");
  field->SetText("a" + kGrin + "b");  // 3 units fit; "b" would be a fourth
  EXPECT_EQ(field->text(), "a" + kGrin);
  // The two emoji need 4 units against a limit of 3, so only the first is kept.
  field->SetText(kGrin + kGrin);
  EXPECT_EQ(field->text(), kGrin);

  field->SetText("");
  UITestDriver::Tap("NameInput");
  ASSERT_TRUE(field->isFocused());
  // "x" and the emoji use up all 3 units, so "y" is refused; typing obeys the same limit as
  // SetText.
  Input::TypeText("x" + kGrin + "y");
  Step();
  EXPECT_EQ(field->text(), "x" + kGrin);
  field->SetCharacterLimit(2);  // lowering the limit cuts the text, again without splitting the pair
  EXPECT_EQ(field->text(), "x");
}

TEST_F(InputFieldTest, TapFocusesTypingEditsAndReturnEndsEditing) {
  EXPECT_EQ(UITestDriver::VisibleText("NameInput"), "Enter name");
  EXPECT_FALSE(field->keyboardVisible());
  ASSERT_TRUE(UITestDriver::Tap("NameInput"));
  EXPECT_TRUE(field->isFocused());
  EXPECT_TRUE(field->keyboardVisible());
  Input::TypeText("Zoe");
  Step();
  // The delete and the "x" arrive in one frame, so "Zoe" becomes "Zox" with a single change event
  // and "Zo" is never reported.
  Input::TypeText("\bx");
  Step();
  EXPECT_EQ(field->text(), "Zox");
  EXPECT_EQ(UITestDriver::VisibleText("NameInput"), "Zox");
  EXPECT_FALSE(field->placeholder()->enabled());
  // Ends editing by the key alone, with no newline in the typed text.
  UITestDriver::HoldKey(KeyCode::Return, 1);
  EXPECT_FALSE(field->isFocused());
  EXPECT_FALSE(field->keyboardVisible());
  EXPECT_EQ(values, (std::vector<std::string>{"Zoe", "Zox"}));
  EXPECT_EQ(ends, std::vector<std::string>{"Zox"});
  // Typing while not focused changes nothing.
  Input::TypeText("q");
  Step();
  EXPECT_EQ(field->text(), "Zox");
}

TEST_F(InputFieldTest, TappingElsewhereEndsEditing) {
  UITestDriver::Tap("NameInput");
  ASSERT_TRUE(field->isFocused());
  // The point is expected to lie outside the field, so focus goes without Return being pressed,
  // and onEndEdit must still be raised once.
  UITestDriver::TapAt({10, 10});
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ends.size(), 1u);
}

TEST_F(InputFieldTest, ContentTypesFilterAndMask) {
  struct Case {
    InputField::ContentType type;
    const char* input;
    const char* text;
    const char* shown;
  };
  // In the integer case the second '-' is refused because text already precedes it, and '.' and
  // 'x' are never accepted, which leaves "-1234". The accented letter in the password takes two
  // bytes but shows one '*', making six. In the name case the second space is dropped, and the "n"
  // after the apostrophe stays lower-case because only the start or a space begins a word.
  const Case cases[] = {
      {InputField::ContentType::Standard, "a b\n!", "a b!", "a b!"},
      {InputField::ContentType::IntegerNumber, "-12-3.4x", "-1234", "-1234"},
      {InputField::ContentType::DecimalNumber, "-1.5.2", "-1.52", "-1.52"},
      {InputField::ContentType::Alphanumeric, "ab_12 !", "ab12", "ab12"},
      {InputField::ContentType::Pin, "12a34", "1234", "****"},
      {InputField::ContentType::Password, "s3cr\xC3\xA9t", "s3cr\xC3\xA9t", "******"},
      {InputField::ContentType::EmailAddress, "a@b@c .d", "a@bc.d", "a@bc.d"},
      {InputField::ContentType::Name, "john  o'neil", "John O'neil", "John O'neil"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.input);
    // The type is set first because the filtering happens in SetText. Each call filters from
    // empty, so nothing carries over from the previous case.
    field->SetContentType(k.type);
    field->SetText(k.input);
    EXPECT_EQ(field->text(), k.text);
    EXPECT_EQ(field->textComponent()->text(), k.shown);
  }
}

}  // namespace
}  // namespace engine
