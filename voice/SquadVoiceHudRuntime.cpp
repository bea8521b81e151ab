/*
 * Builds the voice panel once and then mirrors the current SquadVoiceState in it. Update looks for
 * a new state each frame and moves the Changed subscription over to it; after that, each change
 * reaches Refresh directly, without waiting for a frame. Input goes the other way: the V key and
 * the button start or end talking on the state, whose change then comes back as new texts.
 */
#include "voice/SquadVoiceHudRuntime.h"

#include <string>

#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "hud/HudCanvasBuilder.h"
#include "localization/ZorLocalizationRuntime.h"
#include "voice/PushToTalkButton.h"
#include "voice/SquadVoiceState.h"

namespace Zor::Voice {
namespace {

using Hud::HudCanvasBuilder;
using Localization::ZorLocalizationRuntime;

const engine::Color kPanelColor{0.03f, 0.05f, 0.09f, 0.78f};
const engine::Color kButtonColor{0.08f, 0.33f, 0.7f, 0.95f};
const engine::Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};

void SetText(engine::Text* text, std::string_view english) {
  // The English text is the translation key, so changing a text here also means changing it in the
  // translations.
  if (text) text->SetText(ZorLocalizationRuntime::T(english));
}

}  // namespace

void SquadVoiceHudRuntime::Awake() { BuildUi(); }

void SquadVoiceHudRuntime::BuildUi() {
  if (built) return;
  built = true;
  engine::GameObject* canvas = nullptr;
  for (engine::GameObject* candidate : engine::GameObject::FindAll(CanvasName, true)) {
    // An object that has the name but no Canvas is passed over, and a new canvas is made if no
    // other candidate fits.
    if (candidate && candidate->GetComponent<engine::Canvas>()) {
      canvas = candidate;
      break;
    }
  }
  if (!canvas) canvas = HudCanvasBuilder::CreateCanvas(CanvasName, kSortingOrder, true);
  HudCanvasBuilder::EnsureEventSystem();

  engine::RectTransform* panel = HudCanvasBuilder::CreateRect(canvas->transform(), "SquadVoicePanel");
  HudCanvasBuilder::Place(panel, {1.0f, 1.0f}, {1.0f, 1.0f}, {310.0f, 112.0f}, {-36.0f, -220.0f});
  engine::Image* background = panel->gameObject()->AddComponent<engine::Image>().get();
  background->SetColor(kPanelColor);
  // The background takes no pointer hits, so it does not block touches around the button.
  background->SetRaycastTarget(false);

  engine::Text* status = HudCanvasBuilder::CreateText(panel->transform(), "VoiceStatus", ZorLocalizationRuntime::T("VOICE OFFLINE"),
                                                      22, engine::TextAnchor::MiddleCenter, kWhite);
  engine::RectTransform* statusRect = status->rectTransform();
  statusRect->SetAnchorMin({0.0f, 0.6f});
  statusRect->SetAnchorMax({1.0f, 1.0f});
  statusRect->SetOffsetMin({8.0f, 0.0f});
  statusRect->SetOffsetMax({-8.0f, -4.0f});
  statusText = status;

  engine::Button* button =
      HudCanvasBuilder::CreateButton(panel->transform(), "PushToTalk", ZorLocalizationRuntime::T("VOICE"), kButtonColor, 24, kWhite);
  HudCanvasBuilder::Stretch(button->GetComponent<engine::RectTransform>(), {0.06f, 0.08f}, {0.94f, 0.58f});
  button->gameObject()->AddComponent<PushToTalkButton>();
  talkButton = button;
  // Without a child named "Label" buttonText stays null, and SetText then skips it.
  if (engine::Transform* label = button->transform()->Find("Label")) {
    buttonText = label->GetComponent<engine::Text>();
    if (engine::Text* text = buttonText.get()) text->SetFontStyle(engine::FontStyle::Bold);
  }
}

void SquadVoiceHudRuntime::OnEnable() {
  EnsureStateBinding();
  // Needed as well as the binding: with no state yet, null equals null, the binding returns early,
  // and the offline texts would not be written.
  Refresh();
}

void SquadVoiceHudRuntime::EnsureStateBinding() {
  const engine::Ref<SquadVoiceState> current = SquadVoiceState::Instance();
  if (boundState.get() == current.get()) return;
  // The old subscription goes first, so a replaced state can no longer trigger Refresh here.
  Unbind();
  boundState = current;
  if (SquadVoiceState* state = boundState.get()) state->Changed.Add(this, &SquadVoiceHudRuntime::Refresh);
  Refresh();
}

void SquadVoiceHudRuntime::Unbind() {
  if (SquadVoiceState* state = boundState.get()) state->Changed.Remove(this, &SquadVoiceHudRuntime::Refresh);
  boundState = nullptr;
}

void SquadVoiceHudRuntime::Refresh() {
  const SquadVoiceState* state = boundState.get();
  std::string_view status = "VOICE OFFLINE";
  std::string_view label = "VOICE";
  bool interactive = false;
  // Declared outside the branch because status is only a view into it and is read after the branch
  // has ended.
  std::string runtimeStatus;
  if (state && state->Connected()) {
    status = state->MicrophoneMuted() ? "SQUAD VOICE • READY" : "SQUAD VOICE • TALKING";
    label = state->MicrophoneMuted() ? "HOLD TO TALK" : "TALKING...";
    interactive = true;
  } else if (state) {
    runtimeStatus = state->RuntimeStatus();
    status = runtimeStatus;
    label = state->MicrophoneMuted() ? "HOLD TO TALK" : "TALKING...";
  }
  SetText(statusText.get(), status);
  SetText(buttonText.get(), label);
  if (engine::Button* button = talkButton.get()) button->SetInteractable(interactive);
}

void SquadVoiceHudRuntime::Update() {
  // Binding comes before the keys, so a change made by V in this frame already reaches the panel.
  EnsureStateBinding();
  if (engine::Input::GetKeyDown(engine::KeyCode::V)) {
    if (auto state = SquadVoiceState::Instance()) state->BeginTalking();
  }
  if (engine::Input::GetKeyUp(engine::KeyCode::V)) {
    if (auto state = SquadVoiceState::Instance()) state->EndTalking();
  }
}

void SquadVoiceHudRuntime::OnDisable() {
  // Unbinding first means the EndTalking below no longer refreshes a HUD that is being switched
  // off. That call is needed because Update, which would see V released, no longer runs.
  Unbind();
  if (auto state = SquadVoiceState::Instance()) state->EndTalking();
}

}  // namespace Zor::Voice
