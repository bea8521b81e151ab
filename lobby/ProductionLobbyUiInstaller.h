#pragma once
// ProductionLobbyUiInstaller: builds the whole lobby screen in code ("ProductionLobbyCanvas"), keeps it alive and
// handles its main controls: the profile and connection lines, mode and soldier, START, the settings window (music,
// effects, graphics quality, language) and the one section window in which TEAM, LOADOUT, MISSIONS and ACCOUNT &
// PRIVACY open; it also carries the handlers of the squad section TEAM, of the account window and of the loadout,
// wardrobe and missions sections. Other screens and services find its objects by name ("LobbySafeViewport",
// "LobbyContentFrame", "SafeRoot", "LobbySectionModal", "SectionTitle", "SectionBody", "TeamControls", ...), so the
// names are part of its interface.
//
// Every label is made by Label: the built-in font, the text through ZorLocalizationRuntime::T, best fit, the lobby
// white, no pointer input, and no rich text (names and server texts reach labels, so markup is shown, never obeyed).
// The screen is built once per lobby load; a canvas that lacks the required controls is replaced, a destroyed one is
// rebuilt the next frame (and shows the current state again), and a build that throws leaves no canvas behind and is
// tried again every frame. The three windows exclude each other. Labels change only when their state does; the
// connection line is redrawn once a second of unscaled time. Requests run as routines and tasks on this component and
// end with it.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/MatchMode.h"
#include "backend/QamFriendsClient.h"
#include "engine/core/Engine.h"
#include "engine/math/Color.h"
#include "engine/render/TextAnchor.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "localization/ZorLanguage.h"
#include "presentation/characters/CosmeticLoadout.h"
#include "presentation/characters/CosmeticSlot.h"

namespace Zor::Lobby {

class LobbyState;
class SquadLobbyController;

class ProductionLobbyUiInstaller : public engine::Behaviour {
  ZOR_COMPONENT(ProductionLobbyUiInstaller)
 public:
  static constexpr std::string_view ObjectName = "ZOR_ProductionLobbyUI";
  static constexpr std::string_view CanvasName = "ProductionLobbyCanvas";
  static constexpr int SortingOrder = 20;
  /// The paths HasRequiredControls looks for under the canvas.
  static constexpr std::string_view TeamButtonPath = "LobbySafeViewport/LobbyContentFrame/SafeRoot/Team";
  static constexpr std::string_view SectionBodyPath =
      "LobbySafeViewport/LobbyContentFrame/SafeRoot/LobbySectionModal/SectionBody";
  static constexpr std::string_view AppIconPath = "UI/qam_app_icon";
  static constexpr std::string_view GoogleIconPath = "UI/google_signin_square";

  static constexpr engine::Color Navy{0.018f, 0.035f, 0.055f, 0.92f};      ///< secondary buttons
  static constexpr engine::Color NavySoft{0.025f, 0.055f, 0.085f, 0.82f};  ///< panels, buttons inside windows
  static constexpr engine::Color Orange{1.0f, 0.73f, 0.16f, 1.0f};         ///< primary buttons
  static constexpr engine::Color White{0.97f, 0.96f, 0.92f, 1.0f};         ///< all label text
  static constexpr engine::Color WindowBackground{0.012f, 0.025f, 0.045f, 0.97f};
  static constexpr engine::Color AccountWindowBackground{0.012f, 0.025f, 0.045f, 0.98f};
  static constexpr engine::Color InputBackground{0.03f, 0.07f, 0.11f, 1.0f};
  static constexpr engine::Color Placeholder{0.97f, 0.96f, 0.92f, 0.45f};
  static constexpr engine::Color Destructive{0.55f, 0.08f, 0.06f, 0.95f};
  static constexpr engine::Color Backdrop{0.008f, 0.015f, 0.023f, 1.0f};
  static constexpr engine::Color PlainWhite{1.0f, 1.0f, 1.0f, 1.0f};

  /// The body of the section ACCOUNT & PRIVACY.
  static constexpr std::string_view PrivacyNotice =
      "ZOR stores your profile, match progress and squad data when you sign in. Voice chat uses the microphone only "
      "after permission. You can play offline without an account. Account deletion permanently removes your account "
      "and associated game data.";

  /// An anchor rectangle as fractions of the parent: x from-to, y from-to.
  struct Anchors {
    float xMin = 0.0f;
    float xMax = 1.0f;
    float yMin = 0.0f;
    float yMax = 1.0f;
  };
  static constexpr Anchors Full{0.0f, 1.0f, 0.0f, 1.0f};

  // ---- Element builders ----

  /// A child with an image of the colour anchored to the rectangle (zero offsets).
  static engine::Image* Panel(engine::Transform* parent, std::string_view name, const Anchors& anchors,
                              const engine::Color& color);
  /// A child "Text" showing T(text) in the built-in font, best fit 10 to `size`, the lobby white, without pointer
  /// input or rich text.
  static engine::Text* Label(engine::Transform* parent, std::string_view text, int size, const Anchors& anchors,
                             engine::TextAnchor alignment);
  /// A child with an image of the colour, a button aimed at it, the click sound and `action` on its click, and a
  /// centred Label of `size` filling it.
  static engine::Button* Button(engine::Transform* parent, std::string_view name, std::string_view label,
                                const Anchors& anchors, const engine::Color& color, std::function<void()> action,
                                int size);
  /// A child with an image in the input background and a text input: its text label (size 18, middle-left, x 0.04 to
  /// 0.96, taking pointer input), its placeholder label (T(placeholder), placeholder colour), the content type and
  /// the limit (at least 1) in UTF-16 code units.
  static engine::InputField* CreateInput(engine::Transform* parent, std::string_view name, std::string_view placeholder,
                                         const Anchors& anchors, engine::InputField::ContentType contentType,
                                         int limit);
  /// Anchors the rectangle to `anchors` with zero offsets.
  static void Fit(engine::RectTransform* rect, const Anchors& anchors);

  // ---- Installation ----

  /// False outside the "Lobby" scene (ignoring case). Otherwise the first screen component in the scene, or a new
  /// object "ZOR_ProductionLobbyUI" with one, and its EnsureCanvasReady.
  static bool EnsureInstalled();
  /// Makes sure an input event dispatcher works, then keeps, adopts or builds a canvas with the required controls;
  /// true when the screen exists. A build that throws is taken down, logged, and answers false.
  bool EnsureCanvasReady();
  /// True when the canvas holds the Team button and the section body text at their paths.
  static bool HasRequiredControls(const engine::GameObject* canvas);

  // ---- Redrawing ----

  /// Mode, soldier and profile name from the lobby state (nothing without one), then the connection line.
  void RefreshLobbyState();
  /// "ACCOUNT CONNECTED" with a session and reachability, "QAM SERVER OFFLINE" with a session only, else
  /// "GUEST • OFFLINE MATCH".
  void RefreshConnectionState();
  /// Applies the stored music, effects and quality switches (the preset clamped to 0..2), writes the four settings
  /// lines and saves the store.
  void ApplySavedSettings();

  // ---- Main controls ----

  /// Opening hides the section and account windows first; SAVE & CLOSE closes.
  void ToggleSettings();
  /// Flip "zor_music" / "zor_sfx" (on only at 1): a value of 1 becomes 0, anything else 1; then ApplySavedSettings.
  void ToggleMusic();
  void ToggleSfx();
  /// Stores ("zor_quality" + 1) modulo 3, then ApplySavedSettings.
  void CycleQuality();
  /// The next interface language; the language change redraws the settings and the lobby lines.
  void CycleLanguage();
  /// The previous or next of "soldier_01".."soldier_06", wrapping, from the state's soldier (see CycleCharacter).
  void PreviousCharacter();
  void NextCharacter();
  /// The soldier number of an id: 2 unless it starts with "soldier_" (ignoring case), then the number after it (0
  /// when it does not parse), clamped to 1..6; the new number wraps (6 + 1 is 1, 1 - 1 is 6).
  static int NextCharacterNumber(std::string_view characterId, int step);
  /// START: a blank name becomes "Player"; in squad mode with a session the squad controller's matchmaking decides
  /// (success raises the start request, refusal opens TEAM; no controller opens TEAM); otherwise the start request.
  void StartMatch();
  /// Hides the other windows' controls, resets the body's rectangle and the delete confirmation, shows T(title) and
  /// T(body), then the section window.
  void OpenSection(std::string_view title, std::string_view body);
  void CloseSection();

  // ---- Section TEAM ----

  /// Opens TEAM: its body, the team controls with a session, the squad controller bound and its members reloaded,
  /// then the overview (player, friends, squad, room) once its requests finish.
  void OpenTeam();
  /// Follows the controller's status in the team status line (once per controller).
  void BindSquadController(SquadLobbyController* controller);
  /// Shows T(text) in the team status line.
  void HandleSquadStatus(const std::string& text);
  /// ADD FRIEND: a friend request for the trimmed input.
  void SendFriendRequestFromInput();
  /// CHECK INVITES: accepts the first friend request, or else the first squad invitation.
  void AcceptLatestSocialInvite();
  void AcceptLatestSquadInvite();
  /// CREATE / INVITE: with a squad or a name, invites the name (creating a squad when needed); else creates a squad.
  void CreateOrInviteSquad();
  /// READY: declares the player ready.
  void MarkSquadReady();
  /// LEAVE: leaves the squad and hides the section window.
  void LeaveSquad();
  /// The overview text: "QAM  •  username", the friends online, the first three friends, the squad and the room.
  static std::string ComposeTeamOverview(const std::string& username,
                                         const std::vector<Backend::QamFriendsClient::FriendEntry>& friends);

  // ---- Account window and section ACCOUNT & PRIVACY ----

  /// Hides the settings and section windows, shows the account window and refreshes it.
  void OpenAccountPanel();
  /// The name input (unless being edited) from the lobby state; e-mail, password, CREATE ACCOUNT and Google hidden;
  /// SIGN IN "CONNECTED" (not interactable) or "CONNECT QAM"; SIGN OUT interactable with a session; the status
  /// "QAM  •  username" or "Offline / connect this device".
  void RefreshAccountPanel();
  /// SAVE & CLOSE: ApplyPlayerName, PersistProfileSelection, then hides the window.
  void CloseAccountPanel();
  /// The name input into the lobby state (its own rules: trimmed, blank "Player", at most 18 characters).
  void ApplyPlayerName();
  /// SIGN IN, CONTINUE WITH GOOGLE and CREATE ACCOUNT: ApplyPlayerName, then StartQamAccountConnection (no
  /// credentials are ever asked for).
  void SignInAccount();
  void SignInWithGoogle();
  void CreateAccount();
  /// With a session: "Connected to QAM" and CompleteSignIn. Else the bootstrap's next (or running) run reports:
  /// "Connecting to QAM...", then "Connected to QAM" and CompleteSignIn, or "QAM connection failed" and a warning.
  /// Without a bootstrap: "QAM connection unavailable".
  void StartQamAccountConnection();
  /// Loads the profile into the lobby state (a failure warns and leaves "Signed in, but profile could not be
  /// loaded"), then saves the directory entry and redraws the window and the lobby lines.
  void CompleteSignIn();
  /// SIGN OUT: forgets the token and the hosted session (device credentials stay), then CompleteLocalSignOut.
  void SignOutAccount();
  /// Empties the squad and room states and the status, redraws the window and the connection line.
  void CompleteLocalSignOut();
  /// Shows T(text) in the account status line.
  void SetAccountStatus(std::string_view text);
  /// With a session and a lobby state: saves the lobby's name and soldier into the profile, then the directory.
  void PersistProfileSelection();
  /// With a session, a lobby state and a squad client: the lobby's name and soldier into the player directory.
  void PersistPlayerDirectory();
  /// DELETE ACCOUNT: "NO ACCOUNT" without a session; the first press arms ("PRESS AGAIN TO DELETE"), the second
  /// deletes the account on the game API and, on success, the whole local identity.
  void DeleteAccount();
  /// OPEN FULL POLICY: the privacy page in the browser, in the interface language.
  static void OpenFullPrivacyPolicy();
  /// The privacy page's address followed by "?lang=" and "ar" for Arabic, "en" for every other language.
  static std::string PrivacyPolicyAddress(Localization::ZorLanguage language);
  /// The section ACCOUNT & PRIVACY: the privacy notice, OPEN FULL POLICY and DELETE ACCOUNT.
  void OpenAccountPrivacy();

  // ---- Sections LOADOUT and MISSIONS ----

  /// The section LOADOUT naming the chosen loadout, with the wardrobe and NEXT LOADOUT.
  void OpenLoadout();
  /// NEXT LOADOUT: the next starting loadout (stored at once), then the section again.
  void CycleLoadoutAndRefresh();
  /// Reloads the wardrobe loadout (the account's through the cosmetics client, else the device's), stores it on the
  /// device and shows the equipped item of the current slot. A load that ends after a later one began, or after an
  /// EQUIP began, is dropped.
  void RefreshWardrobeAsync();
  /// The slot arrows, wrapping over the six slots.
  void PreviousWardrobeSlot();
  void NextWardrobeSlot();
  void ChangeWardrobeSlot(int step);
  /// The index of the first starter item of the slot equal to the loadout's id for it, else 0.
  void SelectEquippedWardrobeIndex();
  /// Slot name, item label and swatch of the item at the index (clamped); nothing for a slot without items.
  void RefreshWardrobeLabels();
  /// The item arrows, wrapping over the slot's starter items; nothing is stored.
  void PreviousWardrobeItem();
  void NextWardrobeItem();
  void ChangeWardrobeItem(int step);
  /// EQUIP & SAVE: the item into the loadout, stored on the device ("Saved on this device") and, with a session
  /// and a cosmetics client, on the account ("Saved to account" / "Saved locally; account sync pending").
  void EquipWardrobeItem();
  /// Shows T(text) in the wardrobe status line.
  void SetWardrobeStatus(std::string_view text);
  /// The section MISSIONS with the mission counters.
  void OpenMissions();

  // ---- The built screen ----

  engine::Ref<engine::RectTransform> safeRoot;
  engine::Ref<engine::GameObject> settingsPanel;
  engine::Ref<engine::GameObject> sectionPanel;
  engine::Ref<engine::GameObject> authPanel;
  /// The screen counts as existing while this is set.
  engine::Ref<engine::Canvas> productionCanvas;
  engine::Ref<engine::Text> modeText;
  engine::Ref<engine::Text> characterText;
  engine::Ref<engine::Text> profileNameText;
  engine::Ref<engine::Text> connectionText;
  engine::Ref<engine::Text> musicText;
  engine::Ref<engine::Text> sfxText;
  engine::Ref<engine::Text> qualityText;
  engine::Ref<engine::Text> languageText;
  engine::Ref<engine::Text> sectionBodyText;
  engine::Ref<engine::Text> deleteButtonText;
  engine::Ref<engine::GameObject> sectionActionButton;
  engine::Ref<engine::GameObject> sectionDeleteButton;
  engine::Ref<engine::GameObject> teamControls;
  engine::Ref<engine::GameObject> wardrobeControls;
  engine::Ref<engine::Text> wardrobeSlotText;
  engine::Ref<engine::Text> wardrobeItemText;
  engine::Ref<engine::Text> wardrobeStatusText;
  engine::Ref<engine::Image> wardrobeSwatch;
  std::optional<Zor::Presentation::CosmeticLoadout> wardrobeLoadout;
  Zor::Presentation::CosmeticSlot wardrobeSlot = Zor::Presentation::CosmeticSlot::Torso;
  int wardrobeItemIndex = 0;
  engine::Ref<engine::InputField> teamInviteInput;
  engine::Ref<engine::Text> teamStatusText;
  engine::Ref<SquadLobbyController> boundSquadController;
  engine::Ref<engine::InputField> accountEmailInput;
  engine::Ref<engine::InputField> accountPasswordInput;
  engine::Ref<engine::InputField> accountPlayerNameInput;
  engine::Ref<engine::Text> accountStatusText;
  engine::Ref<engine::Button> accountSignInButton;
  engine::Ref<engine::Button> accountCreateButton;
  engine::Ref<engine::Button> accountSignOutButton;
  engine::Ref<engine::Button> accountGoogleButton;
  bool deleteConfirmArmed = false;
  /// Unscaled time of the next connection-line redraw.
  float nextConnectionRefresh = 0.0f;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  ZOR_FIELDS(nextConnectionRefresh)

 protected:
  /// Builds the screen tree under a new "ProductionLobbyCanvas" and sets productionCanvas last.
  virtual void Build();

 private:
  /// A click action that calls `member` while this component lives.
  std::function<void()> Action(void (ProductionLobbyUiInstaller::*member)());
  void BuildTopBar(engine::Transform* root);
  void BuildModePanel(engine::Transform* root);
  void BuildBottomActions(engine::Transform* root);
  void BuildSettingsWindow(engine::Transform* root);
  void BuildSectionWindow(engine::Transform* root);
  void BuildTeamControls(engine::Transform* section);
  void BuildWardrobeControls(engine::Transform* section);
  void BuildAccountWindow(engine::Transform* root);
  void CycleCharacter(int step);
  void SetMode(MatchMode mode);
  void SetBodyRect(float yMin, float yMax);
  void HandleLanguageChanged(Localization::ZorLanguage language);
  void OnLobbyChanged() { RefreshLobbyState(); }
  engine::Routine RefreshQamTeamOverview();
  engine::Routine CompleteSignInRoutine();
  engine::Routine PersistProfileSelectionRoutine();
  engine::Routine DeleteQamAccountRoutine();
  engine::Routine RefreshWardrobeRoutine(int generation);
  engine::Routine EquipWardrobeRoutine();

  engine::Ref<LobbyState> subscribedState_;
  bool languageSubscribed_ = false;
  /// Counts section openings, so an overview that finishes after another section opened writes nothing.
  int sectionGeneration_ = 0;
  /// Counts wardrobe loads and saves, so only the latest one writes the edited loadout.
  int wardrobeGeneration_ = 0;
  /// The bootstrap completion this screen waits for, if any.
  engine::EventToken connectionToken_ = 0;
};

}  // namespace Zor::Lobby
