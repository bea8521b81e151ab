/*
 * Forwards pointer events to the current voice state, if there is one; release, exit and disable
 * share one ending, so a single press may end talking more than once.
 */
#include "voice/PushToTalkButton.h"

#include "audio/ZorAudioRuntime.h"
#include "voice/SquadVoiceState.h"

namespace Zor::Voice {
namespace {

void EndTalking() {
  if (auto state = SquadVoiceState::Instance()) state->EndTalking();
}

}  // namespace

void PushToTalkButton::OnPointerDown(engine::PointerEventData&) {
  Audio::ZorAudioRuntime::PlayActionTap();
  if (auto state = SquadVoiceState::Instance()) state->BeginTalking();
}

void PushToTalkButton::OnPointerUp(engine::PointerEventData&) { EndTalking(); }

void PushToTalkButton::OnPointerExit(engine::PointerEventData&) { EndTalking(); }

void PushToTalkButton::OnDisable() { EndTalking(); }

}  // namespace Zor::Voice
