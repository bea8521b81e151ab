#pragma once
// The match scene's squad voice objects, as an authored scene carries them: "SquadVoiceRuntime" (the voice runtime,
// the signalling client, the runtime-settings client and the coordinator) and "SquadVoiceHudRuntime" (the voice HUD).
// Voice starts only for a signed-in squad member; otherwise the coordinator stays idle and the HUD reads
// "VOICE OFFLINE".

namespace Zor::Content {

/// Adds both objects to the scene being built.
void AddMatchVoice();

}  // namespace Zor::Content
