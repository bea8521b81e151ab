#include "app/lib/StartupHooks.h"

#include "audio/QamEnhancedCombatAudioRuntime.h"
#include "audio/ZorAudioRuntime.h"
#include "backend/MatchProgressReporter.h"
#include "backend/QamPresenceHeartbeat.h"
#include "bots/ProductionBotAgent.h"
#include "diagnostics/QamPreviewSceneProbe.h"
#include "diagnostics/QamRuntimeCaptureProbe.h"
#include "diagnostics/QamStage16ProductionOnlineBootstrap.h"
#include "diagnostics/QamStage5LocalTestBootstrap.h"
#include "diagnostics/RuntimeDiagnosticGuard.h"
#include "hud/DirectionalCueRuntime.h"
#include "hud/KillFeedController.h"
#include "hud/MobileMatchControlsInstaller.h"
#include "hud/NearbyLootPanelRuntime.h"
#include "hud/OpticOverlayRuntime.h"
#include "hud/RuntimeBackpackPanel.h"
#include "hud/RuntimeMiniMapInstaller.h"
#include "hud/RuntimeSpectatorController.h"
#include "hud/RuntimeStatusHudInstaller.h"
#include "hud/SquadDropFollowHudInstaller.h"
#include "hud/SquadTeamHudInstaller.h"
#include "hud/StarterResultsUiInstaller.h"
#include "lobby/LobbyBackendRuntimeInstaller.h"
#include "lobby/LobbySafeAreaRuntime.h"
#include "lobby/QamBrandConsistencyRuntime.h"
#include "lobby/QamCinematicSplashRuntime.h"
#include "lobby/QamLobby3DIconRuntime.h"
#include "lobby/QamLobbyCharacterPreviewRuntime.h"
#include "lobby/QamParachutePreviewRuntime.h"
#include "lobby/QamProductionUiSkinRuntime.h"
#include "lobby/QamRealisticArtRuntime.h"
#include "lobby/QamSixCharacterSelectionRuntime.h"
#include "lobby/QamFullScreenBackgroundRuntime.h"
#include "lobby/LobbyRuntimeGuard.h"
#include "localization/ZorArabicTextRuntime.h"
#include "localization/ZorLanguageSelectorLayoutRuntime.h"
#include "localization/ZorLocalizationCoverageRuntime.h"
#include "localization/ZorLocalizationRuntime.h"
#include "localization/ZorLocalizedFontRuntime.h"
#include "match/MatchSceneAssembler.h"
#include "match/MatchSceneAutoBootstrap.h"
#include "match/StarterRuntimeFixups.h"
#include "match/StarterWorldGameplayInstaller.h"
#include "networking/AuthoritativeWorldClockInstaller.h"
#include "networking/MatchNetworkRuntimeInstaller.h"
#include "networking/NetworkBotSnapshotPublisherInstaller.h"
#include "networking/NetworkCombatRuntimeInstaller.h"
#include "networking/NetworkEliminationInstaller.h"
#include "networking/NetworkMatchStateInstaller.h"
#include "networking/NetworkThrowableRuntime.h"
#include "networking/NetworkVehicleSyncInstaller.h"
#include "player/DynamicWeaponLootRuntime.h"
#include "presentation/characters/QamCharacterAnimationRuntimeBootstrap.h"
#include "presentation/characters/QamRiggedCharacterCombatPoseRuntime.h"
#include "presentation/characters/QamRiggedCharacterMotionRuntime.h"
#include "presentation/environment/AdaptivePerformanceController.h"
#include "presentation/environment/DeviceGraphicsConfigurator.h"
#include "presentation/environment/QamAuthoredEnvironmentRuntime.h"
#include "presentation/environment/QamBattlefieldAtmosphereRuntime.h"
#include "presentation/environment/QamExternal3DWorldRuntime.h"
#include "presentation/environment/QamLibraryOnlyWorldRuntime.h"
#include "presentation/environment/QamMatchFullScreenRuntime.h"
#include "presentation/environment/QamMatchPlayableSafety.h"
#include "presentation/environment/QamMobileVisualBudgetRuntime.h"
#include "presentation/environment/QamModernVisualOverhaul.h"
#include "presentation/environment/QamProductionAutoFitRuntime.h"
#include "presentation/environment/QamProductionSetDressingRuntime.h"
#include "presentation/environment/QamProductionVisualController.h"
#include "presentation/environment/QamReleasePlayabilityGuard.h"
#include "presentation/environment/QamReleaseVisualQualityGuard.h"
#include "presentation/environment/QamRuntimeEnvironmentV2.h"
#include "presentation/environment/QamRuntimeRoadSurfaceV2.h"
#include "presentation/environment/QamRuntimeVisualStabilizer.h"
#include "presentation/environment/QamSafeZoneVisualRuntime.h"
#include "voice/SquadVoiceHudInstaller.h"
#include "voice/SquadVoiceRuntimeInstaller.h"
#include "world/CindrelRuntimeWorldInstaller.h"
#include "world/MatchLightingRuntime.h"
#include "world/MobileWorldOptimizer.h"
#include "world/SwimVolume.h"

namespace Zor::App {

std::vector<engine::StartupHook> BeforeFirstSceneHooks() {
  return {
      // Quality: the device's graphics preset, before anything reads it.
      {"DeviceGraphicsConfigurator.Apply", &Zor::Core::DeviceGraphicsConfigurator::Apply},
      // Match core: the scene-loaded handler, subscribed before the first scene so it sees that scene's load too.
      {"MatchSceneAutoBootstrap.RegisterSceneLifecycle",
       &Zor::BattleRoyale::MatchSceneAutoBootstrap::RegisterSceneLifecycle},
      // Localization: the stored language and the translation passes, the fonts, then the Arabic shaping.
      {"ZorLocalizationRuntime.Bootstrap", &Zor::Localization::ZorLocalizationRuntime::Bootstrap},
      {"ZorLocalizationCoverageRuntime.Bootstrap", &Zor::Localization::ZorLocalizationCoverageRuntime::Bootstrap},
      {"ZorLocalizedFontRuntime.Bootstrap", &Zor::Localization::ZorLocalizedFontRuntime::Bootstrap},
      {"ZorArabicTextRuntime.Bootstrap", &Zor::Localization::ZorArabicTextRuntime::Bootstrap},
      // Audio: the persistent sound service.
      {"ZorAudioRuntime.Bootstrap", &Zor::Audio::ZorAudioRuntime::Bootstrap},
      // Diagnostics: the capped diagnostic log file in the data folder.
      {"RuntimeDiagnosticGuard.Boot", &Zor::Diagnostics::RuntimeDiagnosticGuard::Boot},
      // Bots: the release gate starts closed.
      {"ProductionBotAgent.ResetStartupGate", &Zor::Bots::ProductionBotAgent::ResetStartupGate},
      // Presentation: the library-model authority, so it handles a first "Match" scene through its handler too.
      {"QamLibraryOnlyWorldRuntime.Bootstrap", &Zor::Presentation::QamLibraryOnlyWorldRuntime::Bootstrap},
      // Diagnostics: the relay test probes, last (each does nothing unless its switch variable is "1").
      {"QamStage16ProductionOnlineBootstrap.Bootstrap",
       &Zor::DebugTools::QamStage16ProductionOnlineBootstrap::Bootstrap},
      {"QamStage5LocalTestBootstrap.Bootstrap", &Zor::DebugTools::QamStage5LocalTestBootstrap::Bootstrap},
  };
}

std::vector<engine::StartupHook> AfterFirstSceneHooks() {
  return {
      // Quality: the adaptive render scale, whatever the first scene.
      {"AdaptivePerformanceController.Install", &Zor::Core::AdaptivePerformanceController::Install},
      // Presentation: the prop distance budget and the safe-zone rings, persistent from the first scene on.
      {"QamMobileVisualBudgetRuntime.Bootstrap", &Zor::Presentation::QamMobileVisualBudgetRuntime::Bootstrap},
      {"QamSafeZoneVisualRuntime.Bootstrap", &Zor::Presentation::QamSafeZoneVisualRuntime::Bootstrap},
      // Presentation: the authored environment root, sky and lights, and the set dressing of every "Match" load.
      {"QamAuthoredEnvironmentRuntime.Bootstrap", &Zor::Presentation::QamAuthoredEnvironmentRuntime::Bootstrap},
      {"QamProductionSetDressingRuntime.Bootstrap", &Zor::Presentation::QamProductionSetDressingRuntime::Bootstrap},
      // Presentation: the dormant procedural environment layers (empty hooks; nothing in the game starts them).
      {"QamBattlefieldAtmosphereRuntime.Bootstrap", &Zor::Presentation::QamBattlefieldAtmosphereRuntime::Bootstrap},
      {"QamRuntimeEnvironmentV2.Bootstrap", &Zor::Presentation::QamRuntimeEnvironmentV2::Bootstrap},
      {"QamRuntimeRoadSurfaceV2.Bootstrap", &Zor::Presentation::QamRuntimeRoadSurfaceV2::Bootstrap},
      {"QamExternal3DWorldRuntime.Bootstrap", &Zor::Presentation::QamExternal3DWorldRuntime::Bootstrap},
      {"QamModernVisualOverhaul.Bootstrap", &Zor::Presentation::QamModernVisualOverhaul::Bootstrap},
      // Presentation: the match's full-screen, playability and release-audit guards.
      {"QamMatchFullScreenRuntime.Bootstrap", &Zor::BattleRoyale::QamMatchFullScreenRuntime::Bootstrap},
      {"QamMatchPlayableSafety.Bootstrap", &Zor::BattleRoyale::QamMatchPlayableSafety::Bootstrap},
      {"QamReleasePlayabilityGuard.Bootstrap", &Zor::Presentation::QamReleasePlayabilityGuard::Bootstrap},
      {"QamReleaseVisualQualityGuard.Bootstrap", &Zor::BattleRoyale::QamReleaseVisualQualityGuard::Bootstrap},
      // Presentation: the production model swap, its fitting and the stabilizer (passes after each "Match" load).
      {"QamProductionVisualController.Bootstrap", &Zor::Presentation::QamProductionVisualController::Bootstrap},
      {"QamProductionAutoFitRuntime.Bootstrap", &Zor::Presentation::QamProductionAutoFitRuntime::Bootstrap},
      {"QamRuntimeVisualStabilizer.Bootstrap", &Zor::Presentation::QamRuntimeVisualStabilizer::Bootstrap},
      // Match core: the first scene through the handler, then the hooks that matter when starting in "Match".
      {"MatchSceneAutoBootstrap.EnsureInitialScene", &Zor::BattleRoyale::MatchSceneAutoBootstrap::EnsureInitialScene},
      // Lobby: the screen, runtime and backend object of a first "Lobby" scene (both idempotent; the guard above has
      // run them through the scene-loaded handler already).
      {"LobbyRuntimeGuard.EnsureAfterInitialSceneLoad", &Zor::Lobby::LobbyRuntimeGuard::EnsureAfterInitialSceneLoad},
      {"LobbyBackendRuntimeInstaller.InstallAfterSceneLoad",
       &Zor::Lobby::LobbyBackendRuntimeInstaller::InstallAfterSceneLoad},
      {"MatchSceneAssembler.InstallForMatchScene", &Zor::BattleRoyale::MatchSceneAssembler::InstallForMatchScene},
      {"StarterRuntimeFixups.Apply", &Zor::Core::StarterRuntimeFixups::Apply},
      {"StarterWorldGameplayInstaller.Install", &Zor::Core::StarterWorldGameplayInstaller::Install},
      // World: the lighting, the legacy world's removal and the optimizer of a first "Match" scene.
      {"MatchLightingRuntime.Install", &Zor::World::MatchLightingRuntime::Install},
      {"CindrelRuntimeWorldInstaller.Install", &Zor::World::CindrelRuntimeWorldInstaller::Install},
      {"MobileWorldOptimizer.Install", &Zor::World::MobileWorldOptimizer::Install},
      // Networking: the replication of the vehicles a first online "Match" scene carries.
      {"NetworkVehicleSyncInstaller.Install", &Zor::Networking::NetworkVehicleSyncInstaller::Install},
      // HUD: touch controls for a first "Match" scene whose local participant appears later.
      {"MobileMatchControlsInstaller.InstallAfterSceneLoad",
       &Zor::Hud::MobileMatchControlsInstaller::InstallAfterSceneLoad},
      // HUD and progress saving of a first "Match" scene (the assembler already made the first three; these find
      // them), then the self-installing overlays, which a match entered from the lobby has only when its scene
      // carries them.
      {"RuntimeStatusHudInstaller.InstallAfterSceneLoad", &Zor::Hud::RuntimeStatusHudInstaller::InstallAfterSceneLoad},
      {"StarterResultsUiInstaller.InstallAfterSceneLoad", &Zor::Hud::StarterResultsUiInstaller::InstallAfterSceneLoad},
      {"MatchProgressReporter.EnsureInstalled", &Zor::Backend::MatchProgressReporter::InstallAfterSceneLoad},
      {"KillFeedController.InstallAfterSceneLoad", &Zor::Hud::KillFeedController::InstallAfterSceneLoad},
      {"DirectionalCueRuntime.Install", &Zor::Hud::DirectionalCueRuntime::Install},
      {"OpticOverlayRuntime.Install", &Zor::Hud::OpticOverlayRuntime::Install},
      {"RuntimeSpectatorController.Install", &Zor::Hud::RuntimeSpectatorController::Install},
      {"NearbyLootPanelRuntime.Install", &Zor::Hud::NearbyLootPanelRuntime::Install},
      {"RuntimeBackpackPanel.Install", &Zor::Hud::RuntimeBackpackPanel::Install},
      {"SquadDropFollowHudInstaller.Install", &Zor::Hud::SquadDropFollowHudInstaller::Install},
      {"SquadTeamHudInstaller.Install", &Zor::Hud::SquadTeamHudInstaller::Install},
      {"RuntimeMiniMapInstaller.Install", &Zor::Hud::RuntimeMiniMapInstaller::Install},
      // Loot: the dropped-weapon runtime of a first "Match" scene.
      {"DynamicWeaponLootRuntime.InstallForFirstScene",
       &Zor::Inventory::DynamicWeaponLootRuntime::InstallForFirstScene},
      {"SwimVolume.InstallAuthoredWater", &Zor::World::SwimVolume::InstallAuthoredWater},
      // Match networking: the online runtime of a first "Match" scene with a signed-in match room.
      {"MatchNetworkRuntimeInstaller.InstallAfterSceneLoad",
       &Zor::Networking::MatchNetworkRuntimeInstaller::InstallAfterSceneLoad},
      // Match networking: the relay's clock and match state in that match (a match entered from the lobby has the
      // clock because its scene carries it, and the bridge from the assembler).
      {"AuthoritativeWorldClockInstaller.Install", &Zor::Networking::AuthoritativeWorldClockInstaller::Install},
      {"NetworkMatchStateInstaller.InstallAfterSceneLoad",
       &Zor::Networking::NetworkMatchStateInstaller::InstallAfterSceneLoad},
      // Match networking: shots and hits of the local player, and the checks on incoming damage.
      {"NetworkCombatRuntimeInstaller.InstallAfterSceneLoad",
       &Zor::Networking::NetworkCombatRuntimeInstaller::InstallAfterSceneLoad},
      {"NetworkEliminationInstaller.InstallAfterSceneLoad",
       &Zor::Networking::NetworkEliminationInstaller::InstallAfterSceneLoad},
      {"NetworkBotSnapshotPublisherInstaller.InstallAfterSceneLoad",
       &Zor::Networking::NetworkBotSnapshotPublisherInstaller::InstallAfterSceneLoad},
      {"NetworkThrowableRuntime.Install", &Zor::Networking::NetworkThrowableRuntime::Install},
      {"QamPresenceHeartbeat.Ensure", &Zor::Backend::QamPresenceHeartbeat::Ensure},
      // Localization: the language button moves into the lobby's safe root when starting in the lobby.
      {"ZorLanguageSelectorLayoutRuntime.Install", &Zor::Localization::ZorLanguageSelectorLayoutRuntime::Install},
      // Audio: other players' gunshots, in whatever scene comes first.
      {"QamEnhancedCombatAudioRuntime.Bootstrap", &Zor::Audio::QamEnhancedCombatAudioRuntime::Bootstrap},
      // Character presentation, in whatever scene comes first: the combat animation binding, then the procedural
      // pose fallback (the walk cycle before the combat pose).
      {"QamCharacterAnimationRuntimeBootstrap.Bootstrap",
       &Zor::BattleRoyale::QamCharacterAnimationRuntimeBootstrap::Bootstrap},
      {"QamRiggedCharacterMotionRuntime.Bootstrap", &Zor::BattleRoyale::QamRiggedCharacterMotionRuntime::Bootstrap},
      {"QamRiggedCharacterCombatPoseRuntime.Bootstrap",
       &Zor::BattleRoyale::QamRiggedCharacterCombatPoseRuntime::Bootstrap},
      // Voice: the coordinator and the HUD of a first "Match" scene with a signed-in squad member.
      {"SquadVoiceRuntimeInstaller.Install", &Zor::Voice::SquadVoiceRuntimeInstaller::Install},
      {"SquadVoiceHudInstaller.Install", &Zor::Voice::SquadVoiceHudInstaller::Install},
      // Lobby dressing: the edge-to-edge backdrop (persistent, any first scene) and the safe-area fit of a first
      // lobby whose "SafeRoot" nothing else fits.
      {"QamFullScreenBackgroundRuntime.Bootstrap", &Zor::Lobby::QamFullScreenBackgroundRuntime::Bootstrap},
      {"QamCinematicSplashRuntime.Bootstrap", &Zor::Presentation::QamCinematicSplashRuntime::Bootstrap},
      {"QamLobbyCharacterPreviewRuntime.Bootstrap", &Zor::Presentation::QamLobbyCharacterPreviewRuntime::Bootstrap},
      {"QamSixCharacterSelectionRuntime.Bootstrap", &Zor::Presentation::QamSixCharacterSelectionRuntime::Bootstrap},
      {"QamProductionUiSkinRuntime.Bootstrap", &Zor::Presentation::QamProductionUiSkinRuntime::Bootstrap},
      {"QamLobby3DIconRuntime.Bootstrap", &Zor::Presentation::QamLobby3DIconRuntime::Bootstrap},
      {"QamBrandConsistencyRuntime.Bootstrap", &Zor::Presentation::QamBrandConsistencyRuntime::Bootstrap},
      {"QamParachutePreviewRuntime.Bootstrap", &Zor::Presentation::QamParachutePreviewRuntime::Bootstrap},
      {"QamRealisticArtRuntime.Bootstrap", &Zor::Presentation::QamRealisticArtRuntime::Bootstrap},
      {"LobbySafeAreaRuntime.Install", &Zor::Lobby::LobbySafeAreaRuntime::Install},
      // Diagnostics: the review capture of the Linux player and the self-probe of a "Preview" first scene.
      {"QamRuntimeCaptureProbe.Bootstrap", &Zor::DebugTools::QamRuntimeCaptureProbe::Bootstrap},
      {"QamPreviewSceneProbe.Bootstrap", &Zor::DebugTools::QamPreviewSceneProbe::Bootstrap},
  };
}

}  // namespace Zor::App
