/*
 * Restyles existing buttons, texts and images in place by swapping sprites, colours and shadow
 * effects, choosing each role from object names and label words. Awake and the scene callback
 * start a coroutine that loads the shared sprites and then runs ApplyAll several times, to catch
 * elements built late. Each pass sends an element down the lobby branch or the general one,
 * depending on its ancestors. Passes may hit the same element again, so styling sets fixed values
 * and reuses effects instead of adding more. The sprites live in one slot per application, which
 * the static methods read without needing the service object.
 */
#include "lobby/QamProductionUiSkinRuntime.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Resources.h"
#include "engine/core/Singleton.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector4.h"
#include "engine/render/Texture2D.h"
#include "engine/text/Text.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Outline.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Shadow.h"

namespace Zor::Presentation {
namespace {

using Skin = QamProductionUiSkinRuntime;

// Matched as substrings of a name already lower-cased, so entries must be lower case: "StartMatch"
// becomes "startmatch" and counts as primary.
const std::initializer_list<std::string_view> kPrimaryByName = {"start", "fire", "shoot", "confirm", "equip", "claim"};
const std::initializer_list<std::string_view> kPrimaryByLabel = {"start", "ابدأ",  "إطلاق", "اطلاق",
                                                                  "تجهيز", "موافق", "استلام"};
const std::initializer_list<std::string_view> kCombatByName = {"fire",  "shoot",    "aim",     "jump",  "reload",
                                                                "crouch", "heal",    "grenade", "swap",  "switch",
                                                                "interact", "use",   "sprint"};
const std::initializer_list<std::string_view> kCombatByLabel = {"إطلاق", "اطلاق", "تصويب", "قفز",  "إعادة",
                                                                 "علاج",  "قنابل", "تبديل", "استخدم"};
// Tested before the combat and panel words, so an image named "FireIcon" keeps its own picture
// although it contains "fire".
const std::initializer_list<std::string_view> kNeverRestyled = {"background", "backdrop", "icon",   "portrait",
                                                                 "avatar",     "logo",     "sprite", "swatch"};
const std::initializer_list<std::string_view> kGeneralPanels = {"panel", "modal", "profile", "wallet",
                                                                 "bar",   "frame", "section", "topbadge"};
// Shorter than the general list: a lobby image matched only by "bar", "frame", "section" or
// "topbadge" is left alone.
const std::initializer_list<std::string_view> kLobbyPanels = {"modal", "panel", "profile", "wallet"};

const engine::Color kWhite(1.0f, 1.0f, 1.0f, 1.0f);

Skin::Sprites& SpriteSlot() { return engine::PerApplication<Skin::Sprites>(); }

std::string LowerName(const engine::GameObject* go) { return engine::ToLowerInvariant(go->name()); }

engine::Text* FirstLabel(const engine::Button& button) {
  return button.gameObject()->GetComponentInChildren<engine::Text>(true);
}

// Whole-name, case-sensitive match, unlike the substring search of ContainsAny.
bool NameIs(const engine::Button& button, std::initializer_list<std::string_view> names) {
  const std::string& name = button.gameObject()->name();
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The object's own drop shadow: a Shadow that is not an Outline.
engine::Shadow* ExactShadow(engine::GameObject* go) {
  // Outline derives from Shadow, so this list can hold outlines too; without the cast AddShadow
  // could overwrite an outline's colour and distance.
  for (engine::Shadow* effect : go->GetComponents<engine::Shadow>()) {
    if (!dynamic_cast<engine::Outline*>(effect)) return effect;
  }
  return nullptr;
}

void SetEffect(engine::Shadow& effect, const engine::Color& color, const engine::Vector2& distance) {
  effect.SetEffectColor(color);
  effect.SetEffectDistance(distance);
  effect.SetUseGraphicAlpha(true);
}

// Disables the effect but leaves the component on the object.
void SwitchOff(engine::Behaviour* effect) {
  if (effect && effect->enabled()) effect->SetEnabled(false);
}

engine::ColorBlock GeneralColors(bool primary) {
  engine::ColorBlock colors;
  colors.normalColor = kWhite;
  colors.highlightedColor = kWhite;
  colors.pressedColor = primary ? Skin::PressedOrange() : engine::Color(0.66f, 0.66f, 0.63f, 1.0f);
  colors.selectedColor = kWhite;
  colors.disabledColor = engine::Color(0.28f, 0.28f, 0.28f, 0.72f);
  colors.colorMultiplier = 1.0f;
  colors.fadeDuration = 0.08f;
  return colors;
}

}  // namespace

const Skin::Sprites& QamProductionUiSkinRuntime::sprites() { return SpriteSlot(); }

void QamProductionUiSkinRuntime::Bootstrap() {
  if (!engine::Application::Current() || Instance()) return;
  engine::GameObject::Create(std::string(ObjectName))->AddComponent<QamProductionUiSkinRuntime>();
}

engine::Ref<QamProductionUiSkinRuntime> QamProductionUiSkinRuntime::Instance() {
  return engine::Singleton<QamProductionUiSkinRuntime>::Get();
}

// A duplicate that fails the claim returns before subscribing, and subscribed_ staying false keeps
// its OnDestroy from releasing the slot.
void QamProductionUiSkinRuntime::Awake() {
  if (!engine::Singleton<QamProductionUiSkinRuntime>::ClaimPersistent(this)) return;
  engine::SceneManager::sceneLoaded().Add(this, &QamProductionUiSkinRuntime::HandleSceneLoaded);
  subscribed_ = true;
  StartCoroutine(ApplyDelayed());
}

void QamProductionUiSkinRuntime::OnDestroy() {
  if (!subscribed_) return;
  engine::SceneManager::sceneLoaded().Remove(this, &QamProductionUiSkinRuntime::HandleSceneLoaded);
  subscribed_ = false;
  engine::Singleton<QamProductionUiSkinRuntime>::Release(this);
}

// A routine from an earlier load is not stopped here, so passes of two routines can interleave;
// that only repeats the same styling.
void QamProductionUiSkinRuntime::HandleSceneLoaded(engine::Scene, engine::LoadSceneMode) {
  StartCoroutine(ApplyDelayed());
}

engine::Routine QamProductionUiSkinRuntime::ApplyDelayed() {
  co_await engine::NextFrame();
  co_await engine::NextFrame();
  // Real-time waits keep the passes coming while game time is paused.
  co_await engine::WaitForSecondsRealtime(0.08);
  EnsureSprites();
  ApplyAll();
  co_await engine::WaitForSecondsRealtime(0.35);
  ApplyAll();
  co_await engine::WaitForSecondsRealtime(0.9);
  ApplyAll();
}

std::shared_ptr<engine::Sprite> QamProductionUiSkinRuntime::LoadSprite(std::string_view resourcePath) {
  if (auto sprite = engine::Resources::Load<engine::Sprite>(resourcePath)) return sprite;
  auto all = engine::Resources::LoadAll<engine::Sprite>(resourcePath);
  if (!all.empty()) return all.front();
  auto texture = engine::Resources::Load<engine::Texture2D>(resourcePath);
  if (!texture) return nullptr;
  const float b = TextureSpriteBorder;
  // Sliced drawing keeps the border unstretched: in a texture 64 pixels wide, 12 on each side
  // leave a middle of 40 to stretch.
  return engine::Sprite::Create(
      texture, engine::Rect(0.0f, 0.0f, static_cast<float>(texture->width()), static_cast<float>(texture->height())),
      {0.5f, 0.5f}, 100.0f, engine::Vector4(b, b, b, b));
}

void QamProductionUiSkinRuntime::EnsureSprites() {
  Sprites& s = SpriteSlot();
  // The metal button stands for the whole set: once it is loaded no later routine loads again, and
  // while it is missing each routine tries all seven anew.
  if (s.metalButton) return;
  s.lobbyButton = LoadSprite(LobbyButtonPath);
  s.lobbyPrimary = LoadSprite(LobbyPrimaryPath);
  s.metalPanel = LoadSprite(MetalPanelPath);
  s.metalButton = LoadSprite(MetalButtonPath);
  s.orangeButton = LoadSprite(OrangeButtonPath);
  s.roundMetal = LoadSprite(RoundMetalPath);
  s.roundOrange = LoadSprite(RoundOrangePath);
  if (!s.metalPanel || !s.metalButton || !s.orangeButton || !s.roundMetal || !s.roundOrange) {
    engine::Log::Error(MissingSpritesError);
  }
}

void QamProductionUiSkinRuntime::ApplyAll() {
  // The sprite test comes before both looks, so without the metal button the lobby is not styled
  // either.
  if (engine::SceneManager::GetActiveScene().name() == SkippedScene || !sprites().metalButton) return;
  for (engine::Button* button : engine::FindObjectsOfType<engine::Button>(true)) StyleButton(*button);
  for (engine::Text* text : engine::FindObjectsOfType<engine::Text>(true)) StyleText(*text);
  for (engine::Image* image : engine::FindObjectsOfType<engine::Image>(true)) StylePanelOrAction(*image);
}

bool QamProductionUiSkinRuntime::IsLobby(const engine::Transform* t) {
  for (; t; t = t->parent()) {
    if (t->gameObject()->name() == LobbyCanvasName) return true;
  }
  return false;
}

bool QamProductionUiSkinRuntime::ContainsAny(std::string_view s, std::initializer_list<std::string_view> keys) {
  if (s.empty()) return false;
  return std::any_of(keys.begin(), keys.end(), [s](std::string_view key) { return engine::Contains(s, key); });
}

// Takes absolute sizes, as a rect can have negative ones. 100 by 75 passes, since 25 / 100 is
// 0.25; 100 by 70 gives 0.30 and fails. The minimum of 18 is tested first and so also rules out
// dividing by zero.
bool QamProductionUiSkinRuntime::IsSquareish(const engine::RectTransform* rt) {
  if (!rt) return false;
  const engine::Rect r = rt->rect();
  const float w = std::abs(r.width);
  const float h = std::abs(r.height);
  return w >= 18.0f && h >= 18.0f && std::abs(w - h) / std::max(w, h) < 0.28f;
}

// Both arguments must already be lower-cased. An empty text matches nothing, which leaves the
// decision to the name.
bool QamProductionUiSkinRuntime::IsCombatAction(std::string_view name, std::string_view text) {
  return ContainsAny(name, kCombatByName) || ContainsAny(text, kCombatByLabel);
}

void QamProductionUiSkinRuntime::AddShadow(engine::GameObject* go, const engine::Color& color,
                                           const engine::Vector2& distance) {
  if (!go) return;
  engine::Shadow* shadow = ExactShadow(go);
  // Added only when none exists, so repeated passes do not stack shadows.
  if (!shadow) shadow = go->AddComponent<engine::Shadow>().get();
  if (shadow) SetEffect(*shadow, color, distance);
}

void QamProductionUiSkinRuntime::AddOutline(engine::GameObject* go, const engine::Color& color,
                                            const engine::Vector2& distance) {
  if (!go) return;
  engine::Outline* outline = go->GetComponent<engine::Outline>();
  if (!outline) outline = go->AddComponent<engine::Outline>().get();
  if (outline) SetEffect(*outline, color, distance);
}

void QamProductionUiSkinRuntime::ApplyButtonSurface(engine::Image& image, bool primary, bool round) {
  const Sprites& s = sprites();
  const auto& sprite = round ? (primary ? s.roundOrange : s.roundMetal) : (primary ? s.orangeButton : s.metalButton);
  // Leaves before any change, so an element without its sprite keeps its former image, colour and
  // effects.
  if (!sprite) return;
  image.SetSprite(sprite);
  image.SetType(engine::Image::Type::Sliced);
  // The image colour multiplies the sprite, so white shows the artwork in its own colours.
  image.SetColor(kWhite);
  engine::GameObject* go = image.gameObject();
  if (primary) {
    AddShadow(go, engine::Color(1.0f, 0.28f, 0.02f, 0.42f), {0.0f, -5.0f});
    AddOutline(go, engine::Color(1.0f, 0.64f, 0.16f, 0.78f), {1.2f, -1.2f});
  } else {
    AddShadow(go, engine::Color(0.0f, 0.0f, 0.0f, 0.68f), {2.0f, -4.0f});
    AddOutline(go, engine::Color(0.48f, 0.36f, 0.21f, 0.75f), {1.2f, -1.2f});
  }
}

void QamProductionUiSkinRuntime::StyleButton(engine::Button& button) {
  if (IsLobby(button.transform())) {
    StyleLobbyButton(button);
    return;
  }
  auto* image = dynamic_cast<engine::Image*>(button.targetGraphic());
  // Falls back to an image on the button's own object when the target graphic is none or of
  // another kind.
  if (!image) image = button.gameObject()->GetComponent<engine::Image>();
  if (!image) return;
  const std::string name = LowerName(button.gameObject());
  engine::Text* label = FirstLabel(button);
  // Without a label the text stays empty and the role comes from the name alone.
  const std::string text = label ? engine::ToLowerInvariant(engine::Trim(label->text())) : std::string();
  const bool primary = ContainsAny(name, kPrimaryByName) || ContainsAny(text, kPrimaryByLabel);
  // Round needs both shape and a combat word. "FireButton" at 96 by 96 gets the round orange
  // sprite; at 240 by 80 the sides differ by 0.67 of the longer, so it gets the wide orange one.
  const bool round = IsSquareish(button.GetComponent<engine::RectTransform>()) && IsCombatAction(name, text);
  ApplyButtonSurface(*image, primary, round);
  button.SetColors(GeneralColors(primary));
  if (!label) return;
  label->SetColor(primary ? kWhite : TextIvory());
  label->SetFontStyle(engine::FontStyle::Bold);
  AddShadow(label->gameObject(), engine::Color(0.0f, 0.0f, 0.0f, 0.86f), {1.5f, -2.0f});
}

void QamProductionUiSkinRuntime::StyleLobbyButton(engine::Button& button) {
  auto* image = dynamic_cast<engine::Image*>(button.targetGraphic());
  // There is no fallback to the object's own image here, unlike in the general look.
  if (!image) return;
  const bool primary = NameIs(button, {"Start", "Solo", "Equip", "SignIn"});
  const bool google = NameIs(button, {"GoogleSignIn"});
  const bool danger = NameIs(button, {"DeleteAccount", "SignOut", "Leave"});
  const Sprites& s = sprites();
  image->SetSprite(primary ? s.lobbyPrimary : s.lobbyButton);
  image->SetType(engine::Image::Type::Sliced);
  // One light sprite serves several roles through its tint: white leaves it light for Google, red
  // marks danger, and dark slate covers the rest. Primary buttons have their own sprite, also
  // untinted.
  image->SetColor(primary || google ? kWhite
                  : danger          ? engine::Color(0.45f, 0.12f, 0.13f, 1.0f)
                                    : engine::Color(0.14f, 0.18f, 0.22f, 0.96f));
  // The lobby look is flat, so effects already on the image are turned off.
  SwitchOff(image->gameObject()->GetComponent<engine::Outline>());
  SwitchOff(ExactShadow(image->gameObject()));
  // Starts from the button's current block, so fields not set below, such as colorMultiplier, keep
  // their values; GeneralColors builds a fresh block instead.
  engine::ColorBlock colors = button.colors();
  colors.normalColor = kWhite;
  colors.highlightedColor = kWhite;
  colors.pressedColor = engine::Color(0.72f, 0.76f, 0.8f, 1.0f);
  colors.selectedColor = kWhite;
  colors.disabledColor = engine::Color(0.4f, 0.44f, 0.48f, 0.85f);
  colors.fadeDuration = 0.12f;
  button.SetColors(colors);
  engine::Text* label = FirstLabel(button);
  if (!label) return;
  // Near-black text goes with the untinted light surfaces, white text with the dark and red ones.
  label->SetColor(primary || google ? engine::Color(0.05f, 0.06f, 0.07f, 1.0f) : kWhite);
  if (google) {
    if (auto* rect = label->GetComponent<engine::RectTransform>()) {
      // Anchors the label from 18 % to 97 % of the parent's width, leaving the left part free: in
      // a parent 300 wide the anchors lie at 54 and 291.
      rect->SetAnchorMin({0.18f, 0.0f});
      rect->SetAnchorMax({0.97f, 1.0f});
    }
  }
  label->SetFontStyle(button.gameObject()->name() == "Start" ? engine::FontStyle::Bold : engine::FontStyle::Normal);
  SwitchOff(ExactShadow(label->gameObject()));
}

void QamProductionUiSkinRuntime::StyleText(engine::Text& text) {
  // Labels inside buttons were coloured by the button pass that runs just before; without this
  // skip a primary label would turn from white to ivory.
  if (!text.transform()->parent() || text.gameObject()->GetComponentInParent<engine::Button>(true)) return;
  if (IsLobby(text.transform())) {
    auto* field = text.gameObject()->GetComponentInParent<engine::InputField>(true);
    const bool placeholder = field && field->placeholder() == &text;
    text.SetColor(placeholder ? engine::Color(0.66f, 0.72f, 0.78f, 1.0f) : kWhite);
    // Sets the style both ways, so a bold text of size 23 or less becomes normal; the general
    // branch below only ever adds bold.
    text.SetFontStyle(text.fontSize() > 23 ? engine::FontStyle::Bold : engine::FontStyle::Normal);
    SwitchOff(ExactShadow(text.gameObject()));
    return;
  }
  // TextIvory is fully opaque, so recolouring a text faded below 0.2 would make it appear.
  if (text.color().a >= 0.2f) text.SetColor(TextIvory());
  if (text.fontSize() >= 22) text.SetFontStyle(engine::FontStyle::Bold);
  // The thresholds build up: size 16 gets colour only, 18 adds the shadow, and 22 adds bold as
  // well.
  if (text.fontSize() >= 18) AddShadow(text.gameObject(), engine::Color(0.0f, 0.0f, 0.0f, 0.7f), {1.2f, -1.6f});
}

void QamProductionUiSkinRuntime::StylePanelOrAction(engine::Image& image) {
  // Looks at the image's own object only; an image on a child of a button goes on to the tests
  // below.
  if (image.gameObject()->GetComponent<engine::Button>()) return;
  const std::string name = LowerName(image.gameObject());
  if (IsLobby(image.transform())) {
    // Nearly transparent images keep their look, since the opaque fill would make them visible.
    // The new alphas, 0.86 and 1, stay above this limit, so later passes treat the panel alike.
    if (!ContainsAny(name, kLobbyPanels) || image.color().a <= 0.2f) return;
    // Without a sprite the image draws as a plain rectangle in the colour set below, fully opaque
    // for a modal and slightly see-through for other panels.
    image.SetSprite(nullptr);
    image.SetType(engine::Image::Type::Simple);
    image.SetColor(engine::Color(0.018f, 0.027f, 0.038f, engine::Contains(name, "modal") ? 1.0f : 0.86f));
    SwitchOff(image.gameObject()->GetComponent<engine::Outline>());
    return;
  }
  if (ContainsAny(name, kNeverRestyled)) return;
  if (IsCombatAction(name, "")) {
    // Orange is narrower here than for buttons: only "fire" and "shoot" earn it, so an image named
    // "Reload" becomes metal.
    ApplyButtonSurface(image, engine::Contains(name, "fire") || engine::Contains(name, "shoot"),
                       IsSquareish(image.GetComponent<engine::RectTransform>()));
    return;
  }
  const Sprites& s = sprites();
  // Faint images are skipped because the white tint set below has full alpha and would turn them
  // into solid panels.
  if (image.color().a < 0.28f || !s.metalPanel || !ContainsAny(name, kGeneralPanels)) return;
  image.SetSprite(s.metalPanel);
  image.SetType(engine::Image::Type::Sliced);
  image.SetColor(kWhite);
  AddOutline(image.gameObject(), engine::Color(0.42f, 0.31f, 0.18f, 0.6f), {1.0f, -1.0f});
}

}  // namespace Zor::Presentation
