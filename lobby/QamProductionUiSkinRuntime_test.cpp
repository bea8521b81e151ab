/*
 * Google Test checks that run the skin's styling passes over buttons, texts and images built in
 * code, then over a booted lobby and a booted match. The main fixture registers the skin content,
 * loads a scene and has the sprites loaded before a test builds its UI, since the passes depend on
 * them. Tests then style one element directly or call ApplyAll for the whole scene, and compare
 * sprites, colours, font styles and effects. The canvas name matters throughout: the same element
 * gets a different look under the lobby canvas than under another. Expected sprites are read from
 * the skin's shared set, so comparisons are by pointer.
 */
#include "lobby/QamProductionUiSkinRuntime.h"

#include <gtest/gtest.h>

#include <string>

#include "content/UiSkinContent.h"
#include "engine/core/Resources.h"
#include "engine/testing/EngineTest.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Outline.h"
#include "engine/ui/Shadow.h"
#include "hud/HudCanvasBuilder.h"
#include "hud/testing/SeededMatchTest.h"
#include "lobby/testing/LobbyBootFixture.h"

namespace Zor::Presentation {
namespace {

using Hud::HudCanvasBuilder;
using Skin = QamProductionUiSkinRuntime;
using Sprite = std::shared_ptr<engine::Sprite>;

// The drop shadow on an object that is not its outline.
engine::Shadow* DropShadow(engine::GameObject* go) {
  // GetComponents also returns outlines, because Outline derives from Shadow; without the cast an
  // outline added first would be taken for the drop shadow.
  for (auto* s : go->GetComponents<engine::Shadow>())
    if (!dynamic_cast<engine::Outline*>(s)) return s;
  return nullptr;
}

class UiSkinTest : public engine::testing::EngineTest {
 protected:
  // The order matters: the content must be registered before EnsureSprites loads from it. The
  // fatal assertion keeps a test body from running without the metal button sprite, since Google
  // Test skips the body after a fatal failure in SetUp.
  void SetUp() override {
    EngineTest::SetUp();
    Content::RegisterUiSkinContent();
    LoadScene("Arena");
    Skin::EnsureSprites();
    ASSERT_TRUE(Skin::sprites().metalButton);
  }
  // Resources is cleared last, after the base fixture has finished, so that content registered
  // here doesn't carry over into the next test.
  void TearDown() override {
    EngineTest::TearDown();
    engine::Resources::Clear();
  }
  // The name is registered before it is loaded, and one frame runs before the caller builds UI.
  // SetUp has already done this for "Arena", so a test that loads it again registers the same name
  // twice.
  void LoadScene(const std::string& name) {
    engine::SceneManager::RegisterScene(name, nullptr);
    engine::SceneManager::LoadScene(name);
    Step();
  }
  /// A canvas named `canvas` (the lobby's own name puts its contents in the lobby look).
  engine::Transform* Canvas(std::string_view canvas = "HudCanvas") {
    return HudCanvasBuilder::CreateCanvas(canvas, 10, true)->transform();
  }
  // The grey surface and green label are colours the skin is never expected to give, so an element
  // that was left alone can be told from a styled one. The default 300 x 100 is far from square
  // and gets a long button sprite; pass a near-square size to get a round one.
  static engine::Button* MakeButton(engine::Transform* parent, std::string_view name, std::string_view label,
                                    engine::Vector2 size = {300.0f, 100.0f}) {
    auto* button = HudCanvasBuilder::CreateButton(parent, name, label, engine::Color(0.2f, 0.2f, 0.2f, 1.0f), 20,
                                                  engine::Color(0.0f, 1.0f, 0.0f, 1.0f));
    HudCanvasBuilder::Place(button->GetComponent<engine::RectTransform>(), {0.5f, 0.5f}, {0.5f, 0.5f}, size);
    return button;
  }
  // Null when the button's target graphic isn't an Image; the tests use the result without
  // checking.
  static engine::Image* ImageOf(engine::Button* b) { return dynamic_cast<engine::Image*>(b->targetGraphic()); }
  // Passing true includes inactive children, which the test with a switched-off button relies on.
  static engine::Text* LabelOf(engine::Button* b) { return b->gameObject()->GetComponentInChildren<engine::Text>(true); }
  // The tint matches the "untouched" colour of the image test apart from its alpha, which the
  // caller picks because the skin decides by it.
  static engine::Image* MakeImage(engine::Transform* parent, std::string_view name, float alpha,
                                  engine::Vector2 size = {200.0f, 200.0f}) {
    auto* image = HudCanvasBuilder::CreateImage(parent, name, engine::Color(0.3f, 0.2f, 0.1f, alpha), false);
    HudCanvasBuilder::Place(image->rectTransform(), {0.5f, 0.5f}, {0.5f, 0.5f}, size);
    return image;
  }
  // Green like the button labels, so a skipped text is recognised by its colour; alpha is a
  // parameter because nearly clear texts are skipped.
  static engine::Text* MakeText(engine::Transform* parent, std::string_view name, int size, float alpha = 1.0f) {
    return HudCanvasBuilder::CreateText(parent, name, "TEXT", size, engine::TextAnchor::MiddleCenter,
                                        engine::Color(0.0f, 1.0f, 0.0f, alpha));
  }
};

// Pins two independent choices. Shape: 120 x 120 and 100 x 80 are round, while 300 x 100 and 17 x
// 17 are not. Role: a word in the name or the label makes a button primary (orange) or combat, so
// "Close" is metal with the label "CLOSE" but orange with "Start".
TEST_F(UiSkinTest, GeneralButtonsTakeTheirSurfaceFromNameLabelAndShape) {
  const Skin::Sprites& s = Skin::sprites();
  struct Case {
    const char* name;
    const char* label;
    engine::Vector2 size;
    Sprite sprite;
    // Selects the expected shadow, pressed tint and label colour below; the sprite is listed
    // separately because it depends on the shape too.
    bool primary;
  };
  const Case cases[] = {
      {"FireButton", "", {120, 120}, s.roundOrange, true},
      {"JumpButton", "JUMP", {120, 120}, s.roundMetal, false},
      {"FireButton", "", {300, 100}, s.orangeButton, true},
      {"FireButton", "", {17, 17}, s.orangeButton, true},          // too small to be round
      {"Slot", " قفز ", {100, 80}, s.roundMetal, false},            // combat by its trimmed Arabic label; 20 % apart
      {"DialogOk", "موافق", {300, 100}, s.orangeButton, true},      // primary by label
      {"ClaimReward", "CLAIM", {300, 100}, s.orangeButton, true},
      {"Close", "CLOSE", {300, 100}, s.metalButton, false},
      {"Close", "Start", {300, 100}, s.orangeButton, true},         // the label is lower-cased
  };
  engine::Transform* canvas = Canvas();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " '" + c.label + "'");
    // Several rows share a name on one canvas. That is fine because the button is styled through
    // its reference and never looked up by name.
    engine::Button* button = MakeButton(canvas, c.name, c.label, c.size);
    Skin::StyleButton(*button);
    engine::Image* image = ImageOf(button);
    EXPECT_EQ(image->sprite(), c.sprite);
    EXPECT_EQ(image->type(), engine::Image::Type::Sliced);
    // A white tint shows the sprite in its own colours; the grey given by MakeButton would darken
    // it.
    EXPECT_EQ(image->color(), engine::Color(1, 1, 1, 1));
    engine::Shadow* shadow = DropShadow(image->gameObject());
    auto* outline = image->gameObject()->GetComponent<engine::Outline>();
    // Stops before the pointers are used below; both effects must be on the image after one pass.
    ASSERT_TRUE(shadow && outline);
    EXPECT_EQ(shadow->effectColor(), c.primary ? engine::Color(1.0f, 0.28f, 0.02f, 0.42f)
                                               : engine::Color(0.0f, 0.0f, 0.0f, 0.68f));
    EXPECT_EQ(shadow->effectDistance(), c.primary ? engine::Vector2(0, -5) : engine::Vector2(2, -4));
    EXPECT_EQ(outline->effectDistance(), engine::Vector2(1.2f, -1.2f));
    EXPECT_EQ(button->colors().pressedColor,
              c.primary ? Skin::PressedOrange() : engine::Color(0.66f, 0.66f, 0.63f, 1.0f));
    EXPECT_FLOAT_EQ(button->colors().fadeDuration, 0.08f);
    // Checked for rows with an empty label as well: the Text component is there and gets styled
    // whatever it reads.
    engine::Text* label = LabelOf(button);
    EXPECT_EQ(label->color(), c.primary ? engine::Color(1, 1, 1, 1) : Skin::TextIvory());
    EXPECT_EQ(label->fontStyle(), engine::FontStyle::Bold);
    ASSERT_NE(DropShadow(label->gameObject()), nullptr);
    // A second pass reuses the effects.
    Skin::StyleButton(*button);
    // The count is two because the outline is also counted as a Shadow. A pass that added effects
    // anew instead of reusing them would give four here.
    EXPECT_EQ(image->gameObject()->GetComponents<engine::Shadow>().size(), 2u) << "one shadow and one outline";
  }
}

// In the lobby the role comes from the name alone, with case respected: "Start" gets the primary
// sprite, while "start" falls back to the plain dark button. Each row also starts with effects and
// label settings that the lobby look has to switch off or reset.
TEST_F(UiSkinTest, LobbyButtonsTakeTheirRoleFromTheExactName) {
  const Skin::Sprites& s = Skin::sprites();
  const engine::Color dark(0.05f, 0.06f, 0.07f, 1.0f);
  const engine::Color white(1, 1, 1, 1);
  struct Case {
    const char* name;
    Sprite sprite;
    // The tint laid over the sprite. Four rows share the lobbyButton sprite, so only the tint
    // tells the red account deletion from the white sign-in and the dark default.
    engine::Color color;
    engine::Color labelColor;
    engine::FontStyle style;
  };
  const Case cases[] = {
      {"Start", s.lobbyPrimary, white, dark, engine::FontStyle::Bold},
      {"start", s.lobbyButton, engine::Color(0.14f, 0.18f, 0.22f, 0.96f), white, engine::FontStyle::Normal},
      {"Equip", s.lobbyPrimary, white, dark, engine::FontStyle::Normal},
      {"GoogleSignIn", s.lobbyButton, white, dark, engine::FontStyle::Normal},
      {"DeleteAccount", s.lobbyButton, engine::Color(0.45f, 0.12f, 0.13f, 1.0f), white, engine::FontStyle::Normal},
      {"Team", s.lobbyButton, engine::Color(0.14f, 0.18f, 0.22f, 0.96f), white, engine::FontStyle::Normal},
  };
  // The buttons sit one level below the canvas, so the lobby look has to be recognised through an
  // ancestor and not just the direct parent.
  engine::Transform* frame = HudCanvasBuilder::CreateRect(Canvas(Skin::LobbyCanvasName), "SafeRoot")->transform();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Button* button = MakeButton(frame, c.name, "LABEL");
    engine::GameObject* go = ImageOf(button)->gameObject();
    // Effects are put on beforehand because the lobby look is expected to disable existing ones;
    // without them the checks below would have nothing to inspect.
    go->AddComponent<engine::Outline>();
    go->AddComponent<engine::Shadow>();
    // The block is changed in a local variable and handed back through SetColors. The multiplier
    // of 2 must survive, which shows that the pass edits the button's current block instead of
    // replacing it with a new one.
    engine::ColorBlock colors = button->colors();
    colors.colorMultiplier = 2.0f;
    button->SetColors(colors);
    // Bold at the start, so the rows that expect Normal prove that the style is actively reset.
    LabelOf(button)->SetFontStyle(engine::FontStyle::Bold);
    LabelOf(button)->gameObject()->AddComponent<engine::Shadow>();

    // The full pass is used here, so the label colours must still hold after the text pass has run
    // too. It also restyles the buttons of earlier rows, which stay in the scene.
    Skin::ApplyAll();
    EXPECT_EQ(ImageOf(button)->sprite(), c.sprite);
    EXPECT_EQ(ImageOf(button)->color(), c.color);
    // Disabled, not removed: the component is still found on the object.
    EXPECT_FALSE(go->GetComponent<engine::Outline>()->enabled());
    EXPECT_FALSE(DropShadow(go)->enabled());
    EXPECT_EQ(button->colors().pressedColor, engine::Color(0.72f, 0.76f, 0.8f, 1.0f));
    EXPECT_FLOAT_EQ(button->colors().colorMultiplier, 2.0f) << "kept";
    EXPECT_FLOAT_EQ(button->colors().fadeDuration, 0.12f);
    EXPECT_EQ(LabelOf(button)->color(), c.labelColor);
    EXPECT_EQ(LabelOf(button)->fontStyle(), c.style);
    EXPECT_FALSE(DropShadow(LabelOf(button)->gameObject())->enabled());
    const auto* labelRect = LabelOf(button)->GetComponent<engine::RectTransform>();
    // Only the sign-in label is moved in from the left: on a 300 wide button its area starts at
    // 0.18 x 300 = 54.
    EXPECT_EQ(labelRect->anchorMin(), std::string(c.name) == "GoogleSignIn" ? engine::Vector2(0.18f, 0.0f)
                                                                           : engine::Vector2(0.0f, 0.0f));
  }
}

// Pins the size steps by testing close to them. Outside the lobby, 22 is bold with a shadow, 18
// has a shadow only and 17 has neither. In the lobby, 24 is bold and 23 is set to normal. The
// remaining texts cover the cases that are skipped or coloured differently.
TEST_F(UiSkinTest, TextsOutsideButtonsFollowTheirSizeAndPlace) {
  engine::Transform* hud = Canvas();
  engine::Text* big = MakeText(hud, "Title", 22);
  engine::Text* shadowed = MakeText(hud, "Line", 18);
  engine::Text* small = MakeText(hud, "Hint", 17);
  // Italic shows that a small text outside the lobby keeps its own style, where a lobby text of 23
  // is forced to Normal.
  small->SetFontStyle(engine::FontStyle::Italic);
  engine::Text* faint = MakeText(hud, "Ghost", 30, 0.1f);
  engine::Button* hidden = MakeButton(hud, "Hidden", "KEEP");
  hidden->gameObject()->SetActive(false);
  // Created without a parent and not through a canvas helper, so its green has to be set by hand
  // on the next line.
  engine::Text* rootText = engine::GameObject::Create("Loose")->AddComponent<engine::Text>().get();
  rootText->SetColor(engine::Color(0, 1, 0, 1));
  engine::Transform* lobby = Canvas(Skin::LobbyCanvasName);
  engine::Text* heading = MakeText(lobby, "Heading", 24);
  engine::Text* body = MakeText(lobby, "Body", 23);
  // Bold and a shadow are both things the lobby look must take away from a text of this size.
  body->SetFontStyle(engine::FontStyle::Bold);
  body->gameObject()->AddComponent<engine::Shadow>();
  auto* fieldObject = HudCanvasBuilder::CreateRect(lobby, "NameField")->gameObject();
  auto* field = fieldObject->AddComponent<engine::InputField>().get();
  engine::Text* placeholder = MakeText(fieldObject->transform(), "Placeholder", 20);
  // Links the text to the field as its placeholder; it is expected in a muted grey instead of the
  // white of other lobby texts.
  field->SetPlaceholder(placeholder);

  // StyleText is called on each text directly and no button pass runs, so the hidden button's
  // label can only keep its green if the text pass itself leaves it alone.
  for (engine::Text* t : {big, shadowed, small, faint, rootText, heading, body, placeholder}) Skin::StyleText(*t);
  Skin::StyleText(*LabelOf(hidden));

  EXPECT_EQ(big->color(), Skin::TextIvory());
  EXPECT_EQ(big->fontStyle(), engine::FontStyle::Bold);
  ASSERT_NE(DropShadow(big->gameObject()), nullptr);
  EXPECT_EQ(DropShadow(big->gameObject())->effectDistance(), engine::Vector2(1.2f, -1.6f));
  EXPECT_EQ(shadowed->fontStyle(), engine::FontStyle::Normal);
  EXPECT_NE(DropShadow(shadowed->gameObject()), nullptr);
  EXPECT_EQ(small->fontStyle(), engine::FontStyle::Italic);
  EXPECT_EQ(DropShadow(small->gameObject()), nullptr);
  EXPECT_EQ(small->color(), Skin::TextIvory());
  EXPECT_EQ(faint->color(), engine::Color(0.0f, 1.0f, 0.0f, 0.1f)) << "an almost clear text keeps its colour";
  EXPECT_EQ(rootText->color(), engine::Color(0, 1, 0, 1)) << "no parent: skipped";
  EXPECT_EQ(LabelOf(hidden)->color(), engine::Color(0, 1, 0, 1)) << "labels belong to their button, even inactive";
  // White, where a text under the other canvas turns ivory: the canvas decides the colour as well
  // as the sizes.
  EXPECT_EQ(heading->color(), engine::Color(1, 1, 1, 1));
  EXPECT_EQ(heading->fontStyle(), engine::FontStyle::Bold);
  EXPECT_EQ(body->fontStyle(), engine::FontStyle::Normal);
  EXPECT_FALSE(DropShadow(body->gameObject())->enabled());
  EXPECT_EQ(placeholder->color(), engine::Color(0.66f, 0.72f, 0.78f, 1.0f));
}

TEST_F(UiSkinTest, ImagesBecomePanelsOrActionsByNameAndAlpha) {
  const Skin::Sprites& s = Skin::sprites();
  struct Case {
    const char* canvas;
    const char* name;
    float alpha;
    engine::Vector2 size;
    Sprite sprite;          // after the pass (none: left alone or cleared)
    engine::Color color;    // after the pass
  };
  const engine::Color white(1, 1, 1, 1);
  // Doubles as a marker: its alpha of 0 appears in no other row's colour, so comparing with it
  // tells whether a row expects no change.
  const engine::Color untouched(0.3f, 0.2f, 0.1f, 0.0f);  // alpha filled in from the case
  // The lobby rows take the canvas name through data(), which gives a usable C string only while
  // that constant ends in a null character. Lobby panels lose their sprite for a flat dark tint,
  // fully opaque for the modal and 0.86 for the card.
  const Case cases[] = {
      {"HudCanvas", "TopBadge", 0.2f, {200, 60}, nullptr, untouched},
      {"HudCanvas", "TopBadge", 0.28f, {200, 60}, s.metalPanel, white},
      {"HudCanvas", "WalletPanel", 0.9f, {200, 60}, s.metalPanel, white},
      {"HudCanvas", "PanelIcon", 0.9f, {200, 60}, nullptr, untouched},        // never restyled
      {"HudCanvas", "MatchBackground", 0.9f, {200, 60}, nullptr, untouched},
      {"HudCanvas", "Crosshair", 0.9f, {200, 60}, nullptr, untouched},        // no word at all
      {"HudCanvas", "AimPad", 0.1f, {120, 120}, s.roundMetal, white},         // combat: any alpha
      {"HudCanvas", "FireZone", 0.5f, {300, 100}, s.orangeButton, white},
      {"HudCanvas", "ShootZone", 0.5f, {100, 100}, s.roundOrange, white},
      {Skin::LobbyCanvasName.data(), "ProfileCard", 0.9f, {200, 60}, nullptr, engine::Color(0.018f, 0.027f, 0.038f, 0.86f)},
      {Skin::LobbyCanvasName.data(), "AccountModal", 0.5f, {200, 60}, nullptr, engine::Color(0.018f, 0.027f, 0.038f, 1.0f)},
      {Skin::LobbyCanvasName.data(), "ProfileCard", 0.2f, {200, 60}, nullptr, untouched},
      {Skin::LobbyCanvasName.data(), "FireZone", 0.9f, {200, 60}, nullptr, untouched},  // no combat look in the lobby
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.canvas) + "/" + c.name + " alpha " + std::to_string(c.alpha));
    engine::Image* image = MakeImage(Canvas(c.canvas), c.name, c.alpha, c.size);
    // Added to every image so the loop can check who switches it off: lobby panels do, while metal
    // panels and skipped images leave it enabled.
    image->gameObject()->AddComponent<engine::Outline>();
    Skin::StylePanelOrAction(*image);
    EXPECT_EQ(image->sprite(), c.sprite);
    engine::Color expected = c.color;
    // Fills in the alpha the image was created with: the 0.9 "Crosshair" row expects (0.3, 0.2,
    // 0.1, 0.9).
    if (c.color == untouched) expected.a = c.alpha;
    EXPECT_EQ(image->color(), expected);
    // True for just two rows, "ProfileCard" at 0.9 and "AccountModal". The std::string makes this
    // a comparison of characters, not of pointers.
    const bool lobbyPanel = std::string(c.canvas) == Skin::LobbyCanvasName && c.color != untouched;
    EXPECT_EQ(image->gameObject()->GetComponent<engine::Outline>()->enabled(), !lobbyPanel);
  }
  // An image with a button on its object is the button pass's.
  engine::Button* button = MakeButton(Canvas(), "Panel", "");
  // By its name this image would become a metal panel; the Button on the same object is what keeps
  // the sprite empty.
  Skin::StylePanelOrAction(*ImageOf(button));
  EXPECT_EQ(ImageOf(button)->sprite(), nullptr);
}

// Exclusion is by the exact scene name, so the lower-case spelling is still styled. Each round
// loads its scene first and then builds a new button, so no styling carries over from the round
// before.
TEST_F(UiSkinTest, OnlyTheExactAuthorityTrialSceneIsLeftAlone) {
  const std::pair<const char*, bool> scenes[] = {{"AuthorityTrial", false}, {"authoritytrial", true}, {"Arena", true}};
  for (const auto& [scene, styled] : scenes) {
    SCOPED_TRACE(scene);
    LoadScene(scene);
    engine::Button* button = MakeButton(Canvas(), "Close", "CLOSE");
    Skin::ApplyAll();
    EXPECT_EQ(ImageOf(button)->sprite() != nullptr, styled);
  }
}

// First the loading of a sprite from a plain texture, then the failure path: with the metal button
// missing, nothing at all may be styled.
TEST_F(UiSkinTest, APlainTextureBecomesASlicedSpriteAndAMissingMetalButtonStopsEveryPass) {
  auto panel = Skin::LoadSprite(Content::kUiSkinTexturePath);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->border(), engine::Vector4(12, 12, 12, 12));
  // With borders of 12 on a width of 64, slicing leaves 64 - 12 - 12 = 40 in the middle to stretch
  // while the corners keep their size.
  EXPECT_EQ(panel->rect().width, 64.0f);
  EXPECT_EQ(panel->normalizedPivot(), engine::Vector2(0.5f, 0.5f));
  EXPECT_EQ(Skin::LoadSprite("QAM/UI/none"), nullptr);

  // SetUp has already loaded the sprites, so the application is restarted to start over without
  // them. The path must be unregistered before EnsureSprites runs, or the sprite would load again.
  RestartApplication();
  engine::Resources::Unregister(Skin::MetalButtonPath);
  LoadScene("Arena");
  Skin::EnsureSprites();
  EXPECT_TRUE(log().Contains(Skin::MissingSpritesError, engine::LogType::Error));
  engine::Button* button = MakeButton(Canvas(), "Close", "CLOSE");
  engine::Text* text = MakeText(button->transform()->parent(), "Title", 30);
  // The text needs no sprite for its colour, yet it must stay green as well: the missing metal
  // button stops the text pass along with the button pass.
  Skin::ApplyAll();
  EXPECT_EQ(ImageOf(button)->sprite(), nullptr);
  EXPECT_EQ(text->color(), engine::Color(0, 1, 0, 1));
}

// ---- The service in the running game ----

class UiSkinLobbyTest : public Zor::Lobby::Testing::LobbyBootFixture {};

// No styling function is called here; the looks must come from the service that runs with the
// game.
TEST_F(UiSkinLobbyTest, TheLobbyAndItsTitleStageAreDressedHeldOrNot) {
  BootWithSplash();
  RunFor(0.3);
  // The lobby is held inactive behind the stage and dressed all the same; the stage's button has the metal look.
  const Skin::Sprites& s = Skin::sprites();
  auto* stageButton = engine::GameObject::Find(SplashButtonPath());
  ASSERT_NE(stageButton, nullptr);
  EXPECT_EQ(stageButton->GetComponent<engine::Image>()->sprite(), s.metalButton);
  // The test gives the lobby no further run time after this, so its Start button is expected to be
  // dressed as soon as the stage is gone.
  ASSERT_TRUE(DismissSplash());
  auto* lobbyStart = engine::GameObject::Find(Path("Start"));
  ASSERT_NE(lobbyStart, nullptr);
  EXPECT_EQ(lobbyStart->GetComponent<engine::Image>()->sprite(), s.lobbyPrimary);
  EXPECT_EQ(lobbyStart->GetComponentInChildren<engine::Text>(true)->fontStyle(), engine::FontStyle::Bold);
}

class UiSkinMatchTest : public Hud::Testing::SeededMatchTest {};

// Also relies on the running service alone: the match is booted, given 1.5 s and then inspected.
TEST_F(UiSkinMatchTest, TheTouchControlsGetTheMetalAndOrangeLook) {
  BootMatch();
  RunFor(1.5);
  const Skin::Sprites& s = Skin::sprites();
  // The touch controls are images taking touches, named after their action.
  const std::pair<const char*, Sprite> controls[] = {
      {"Fire", s.roundOrange}, {"Jump", s.roundMetal}, {"Aim", s.metalButton}, {"TopBadge", s.metalPanel}};
  for (const auto& [name, sprite] : controls) {
    SCOPED_TRACE(name);
    // Reset for each control, so a name that isn't found fails the assertion instead of reusing
    // the previous image. If several match, the last one is checked.
    engine::Image* image = nullptr;
    for (auto* candidate : engine::FindObjectsOfType<engine::Image>(true)) {
      const std::string path = candidate->gameObject()->GetFullPath();
      // The name alone could match an image elsewhere in the match, so the full path must also lie
      // under the touch HUD. Inactive images are searched too.
      if (candidate->gameObject()->name() == name && path.find("MobileCombatHUD") != std::string::npos) image = candidate;
    }
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->sprite(), sprite);
  }
}

}  // namespace
}  // namespace Zor::Presentation
