/*
 * Builds HUD canvases and widgets in code and holds the small helpers that HUD components share.
 * The Create functions make a new object under the given parent and hand back a plain pointer to
 * it or to its component, leaving layout to a later Stretch or Place, except for a button's label.
 * WriteText, WriteColor and SetShown compare before they write, so calling them every frame with
 * the same value changes nothing. The rest answer questions about the whole scene: its event
 * system, its local participant and whether it is the match.
 */
#include "hud/HudCanvasBuilder.h"

#include <string>

#include "engine/text/Text.h"
#include "engine/ui/BaseInputModule.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Font.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Outline.h"
#include "engine/ui/StandaloneInputModule.h"
#include "hud/MobileSafeArea.h"
#include "match/MatchParticipant.h"

namespace Zor::Hud {

engine::GameObject* HudCanvasBuilder::CreateCanvas(std::string_view name, int sortingOrder, bool holdsButtons,
                                                   bool fitSafeArea, engine::Transform* parent) {
  engine::GameObject* go = engine::GameObject::Create(std::string(name), parent);
  auto canvas = go->AddComponent<engine::Canvas>();
  canvas->SetRenderMode(engine::RenderMode::ScreenSpaceOverlay);
  canvas->SetOverrideSorting(true);
  canvas->SetSortingOrder(sortingOrder);
  auto scaler = go->AddComponent<engine::CanvasScaler>();
  scaler->SetUiScaleMode(engine::CanvasScaler::ScaleMode::ScaleWithScreenSize);
  scaler->SetReferenceResolution({kReferenceWidth, kReferenceHeight});
  scaler->SetScreenMatchMode(engine::CanvasScaler::ScreenMatchMode::MatchWidthOrHeight);
  scaler->SetMatchWidthOrHeight(kMatchWidthOrHeight);
  // Without a raycaster the graphics of this canvas receive no pointer events, so a display-only
  // canvas cannot take taps meant for another one.
  if (holdsButtons) go->AddComponent<engine::GraphicRaycaster>();
  if (fitSafeArea) go->AddComponent<MobileSafeArea>();
  return go;
}

engine::RectTransform* HudCanvasBuilder::CreateRect(engine::Transform* parent, std::string_view name) {
  engine::GameObject* go = engine::GameObject::Create(std::string(name), parent);
  // An object has a single rect transform, so one that came with the new object is reused and only
  // a missing one is added.
  auto* rect = go->GetComponent<engine::RectTransform>();
  return rect ? rect : go->AddComponent<engine::RectTransform>().get();
}

void HudCanvasBuilder::Stretch(engine::RectTransform* rect, const engine::Vector2& anchorMin,
                               const engine::Vector2& anchorMax) {
  if (!rect) return;
  rect->SetAnchorMin(anchorMin);
  rect->SetAnchorMax(anchorMax);
  // With zero offsets the rect fills exactly the area between its anchors and follows the parent's
  // size; anchors (0, 0) and (1, 1) cover the whole parent.
  rect->SetOffsetMin({0.0f, 0.0f});
  rect->SetOffsetMax({0.0f, 0.0f});
}

void HudCanvasBuilder::Place(engine::RectTransform* rect, const engine::Vector2& anchor, const engine::Vector2& pivot,
                             const engine::Vector2& size, const engine::Vector2& position) {
  if (!rect) return;
  // Equal anchors make the size delta the actual size: 64 by 64 stays 64 by 64 whatever the size
  // of the parent.
  rect->SetAnchorMin(anchor);
  rect->SetAnchorMax(anchor);
  rect->SetPivot(pivot);
  rect->SetSizeDelta(size);
  rect->SetAnchoredPosition(position);
}

engine::Image* HudCanvasBuilder::CreateImage(engine::Transform* parent, std::string_view name,
                                             const engine::Color& color, bool takesTouches) {
  engine::GameObject* go = engine::GameObject::Create(std::string(name), parent);
  auto image = go->AddComponent<engine::Image>();
  image->SetColor(color);
  image->SetRaycastTarget(takesTouches);
  return image.get();
}

engine::RawImage* HudCanvasBuilder::CreateRawImage(engine::Transform* parent, std::string_view name,
                                                   std::shared_ptr<engine::Texture> texture, const engine::Rect& uvRect,
                                                   const engine::Color& color, bool takesTouches) {
  engine::GameObject* go = engine::GameObject::Create(std::string(name), parent);
  auto raw = go->AddComponent<engine::RawImage>();
  raw->SetTexture(std::move(texture));
  raw->SetUvRect(uvRect);
  raw->SetColor(color);
  raw->SetRaycastTarget(takesTouches);
  return raw.get();
}

engine::Text* HudCanvasBuilder::CreateText(engine::Transform* parent, std::string_view name, std::string_view text,
                                           int fontSize, engine::TextAnchor alignment, const engine::Color& color) {
  engine::GameObject* go = engine::GameObject::Create(std::string(name), parent);
  auto label = go->AddComponent<engine::Text>();
  // When there is no built-in font the label keeps whatever font the component starts with.
  if (auto font = engine::Font::BuiltinDefault()) label->SetFont(std::move(font));
  label->SetText(std::string(text));
  label->SetFontSize(fontSize);
  label->SetAlignment(alignment);
  label->SetColor(color);
  // Labels never take touches, so a tap on a button's caption reaches the image behind it.
  label->SetRaycastTarget(false);
  return label.get();
}

void HudCanvasBuilder::SetBestFit(engine::Text* text, int minSize, int maxSize) {
  if (!text) return;
  // Best fit chooses the size between the two limits: with 12 and 30, short text is drawn at 30
  // and longer text shrinks, but not below 12.
  text->SetFontSize(maxSize);
  text->SetResizeTextForBestFit(true);
  text->SetResizeTextMinSize(minSize);
  text->SetResizeTextMaxSize(maxSize);
}

engine::Button* HudCanvasBuilder::CreateButton(engine::Transform* parent, std::string_view name, std::string_view label,
                                               const engine::Color& color, int labelSize,
                                               const engine::Color& labelColor) {
  // The image is both the background and the tap area, so it is created as a raycast target and
  // also serves as the graphic the button tints.
  engine::Image* image = CreateImage(parent, name, color, true);
  auto button = image->gameObject()->AddComponent<engine::Button>();
  button->SetTargetGraphic(image);
  engine::Text* text =
      CreateText(image->transform(), "Label", label, labelSize, engine::TextAnchor::MiddleCenter, labelColor);
  Stretch(text->rectTransform(), {0.0f, 0.0f}, {1.0f, 1.0f});
  return button.get();
}

// Returns true only when the text really changed: writing "24 / 90" twice gives true, then false.
// A null text also gives false.
bool HudCanvasBuilder::WriteText(engine::Text* text, std::string_view value) {
  if (!text || text->text() == value) return false;
  text->SetText(std::string(value));
  return true;
}

void HudCanvasBuilder::WriteColor(engine::Graphic* graphic, const engine::Color& color) {
  if (graphic && graphic->color() != color) graphic->SetColor(color);
}

void HudCanvasBuilder::SetShown(engine::GameObject* object, bool shown) {
  if (object && object->activeSelf() != shown) object->SetActive(shown);
}

// Adds a component without looking for an earlier one, so call it once per text.
void HudCanvasBuilder::AddOutline(engine::Text* text, const engine::Color& color, const engine::Vector2& distance) {
  if (!text) return;
  auto outline = text->gameObject()->AddComponent<engine::Outline>();
  outline->SetEffectColor(color);
  outline->SetEffectDistance(distance);
}

engine::EventSystem* HudCanvasBuilder::EnsureEventSystem() {
  // The search includes inactive objects, so a system that is switched off is found and revived
  // below instead of being joined by a second one.
  engine::EventSystem* system = engine::FindObjectOfType<engine::EventSystem>(true);
  if (!system) {
    engine::GameObject* go = engine::GameObject::Create("EventSystem");
    system = go->AddComponent<engine::EventSystem>().get();
    go->AddComponent<engine::StandaloneInputModule>();
    // The system is created in whichever scene is active, so it has to be kept across scene loads
    // for later HUDs to find it.
    engine::DontDestroyOnLoad(go);
    return system;
  }
  if (!system->gameObject()->activeSelf()) system->gameObject()->SetActive(true);
  if (!system->enabled()) system->SetEnabled(true);
  // The lookup is by base class, so a different kind of input module counts and is not doubled by
  // the standalone one.
  if (!system->GetComponent<engine::BaseInputModule>())
    system->gameObject()->AddComponent<engine::StandaloneInputModule>();
  return system;
}

// A local participant wins wherever it stands in the list. The first participant found is
// remembered only as a fallback, returned when the caller allows it; otherwise the result is null,
// which callers must handle.
BattleRoyale::MatchParticipant* HudCanvasBuilder::FindLocalParticipant(bool anyWhenNoneLocal) {
  BattleRoyale::MatchParticipant* first = nullptr;
  for (auto* participant : engine::FindObjectsOfType<BattleRoyale::MatchParticipant>()) {
    if (!participant) continue;
    if (participant->IsLocalPlayer()) return participant;
    if (!first) first = participant;
  }
  return anyWhenNoneLocal ? first : nullptr;
}

bool HudCanvasBuilder::IsMatchScene() {
  const engine::Scene scene = engine::SceneManager::GetActiveScene();
  // An invalid scene counts as not being the match, and the name is compared without case, so
  // "match" is accepted too.
  return scene.isValid() && engine::EqualsIgnoreCase(scene.name(), "Match");
}

// Destroys the whole object, children included, and not just the component. A true result tells
// the caller to return at once, as its object is on the way out; it is also true when self is null
// and nothing was destroyed.
bool HudCanvasBuilder::LeaveOutsideMatchScene(engine::Component* self) {
  if (IsMatchScene()) return false;
  if (self) engine::Destroy(self->gameObject());
  return true;
}

}  // namespace Zor::Hud
