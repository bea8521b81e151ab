/*
 * Builds the whole lobby screen in code and keeps it in step with the lobby state, the saved
 * settings and the backend. EnsureInstalled finds or creates the component, EnsureCanvasReady
 * keeps, adopts or builds the canvas, and Awake fills in the texts and subscribes to changes.
 * Update brings back a lost canvas and renews the connection line. Buttons call member functions
 * that change shared state or start coroutines on backend components, which are looked up by type
 * at that moment. Two counters, one for the section window and one for the wardrobe, tell a
 * coroutine that its result is out of date.
 */
#include "lobby/ProductionLobbyUiInstaller.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <memory>

#include "audio/ZorAudioRuntime.h"
#include "audio/ZorUiClickAudio.h"
#include "backend/LegalRuntimeConfig.h"
#include "backend/LobbyProfileSync.h"
#include "backend/LobbyState.h"
#include "backend/MatchRoomState.h"
#include "backend/QamGameSessionBootstrap.h"
#include "backend/QamRequest.h"
#include "backend/QamSquadClient.h"
#include "backend/SupabaseCosmeticsClient.h"
#include "backend/QamGameSession.h"
#include "backend/QamMatchRoomClient.h"
#include "backend/SquadLobbyState.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Resources.h"
#include "engine/os/Reachability.h"
#include "engine/os/UrlOpener.h"
#include "engine/render/Texture.h"
#include "engine/text/Text.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/RawImage.h"
#include "hud/HudCanvasBuilder.h"
#include "hud/MobileSafeArea.h"
#include "lobby/LobbyBackendRuntimeInstaller.h"
#include "lobby/LobbyGameplayProgress.h"
#include "lobby/LobbyRuntimeGuard.h"
#include "lobby/SquadLobbyController.h"
#include "localization/ZorLocalizationRuntime.h"
#include "presentation/characters/StarterCosmeticCatalog.h"
#include "presentation/characters/StarterWardrobeRuntime.h"
#include "presentation/environment/DeviceGraphicsConfigurator.h"

namespace Zor::Lobby {
namespace {

using Builder = Hud::HudCanvasBuilder;
using Localization::ZorLocalizationRuntime;

// The English wording is itself the lookup key, so rewording a literal below also changes which
// translation is found.
std::string T(std::string_view english) { return ZorLocalizationRuntime::T(english); }

// Asked anew at each use rather than cached, because a session can begin or end while the screen
// is open.
bool HasSession() { return Backend::QamGameSession::IsAuthenticated(); }

void Show(const engine::Ref<engine::GameObject>& object, bool shown) { Builder::SetShown(object.get(), shown); }

// A missing object counts as hidden. The test reads the object's own flag, so a window under a
// hidden parent can still count as shown.
bool Shown(const engine::Ref<engine::GameObject>& object) { return object && object->activeSelf(); }

constexpr std::string_view kSoldierPrefix = "soldier_";

/// The integer of a whole text (blanks around it and a sign allowed), or 0 when it is not one.
int ParseIntOrZero(std::string_view text) {
  std::string trimmed = engine::Trim(text);
  std::string_view digits = trimmed;
  // from_chars accepts a minus sign but no plus, so a leading plus is taken off by hand: "+5"
  // gives 5.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  int value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The end check refuses trailing characters: "02" gives 2, but "2b" gives 0. A number too large
  // for int comes back as an error and gives 0 too.
  if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) return 0;
  return value;
}

}  // namespace

// ---- Element builders ----

void ProductionLobbyUiInstaller::Fit(engine::RectTransform* rect, const Anchors& anchors) {
  // Anchors are listed as xMin, xMax, yMin, yMax, while Stretch takes a lower-left and an
  // upper-right corner, so the middle two values change places. {0.018, 0.27, 0.18, 0.48} becomes
  // (0.018, 0.18) to (0.27, 0.48) of the parent.
  Builder::Stretch(rect, {anchors.xMin, anchors.yMin}, {anchors.xMax, anchors.yMax});
}

// Panels take pointer hits, which the buttons and input fields built on them need. A purely
// decorative panel has to switch that off, as the backdrop in Build does.
engine::Image* ProductionLobbyUiInstaller::Panel(engine::Transform* parent, std::string_view name,
                                                 const Anchors& anchors, const engine::Color& color) {
  engine::Image* image = Builder::CreateImage(parent, name, color, true);
  Fit(image->rectTransform(), anchors);
  return image;
}

// Translates the text on the way in, so callers pass the English wording. Best fit lets a long
// translation shrink from the given size down to 10. The object is always named "Text", so a label
// that must be found by name later has to be renamed by its caller.
engine::Text* ProductionLobbyUiInstaller::Label(engine::Transform* parent, std::string_view text, int size,
                                                const Anchors& anchors, engine::TextAnchor alignment) {
  engine::Text* label = Builder::CreateText(parent, "Text", T(text), size, alignment, White);
  Builder::SetBestFit(label, 10, size);
  // Names and server texts reach labels: markup in them is shown, never obeyed.
  label->SetSupportRichText(false);
  Fit(label->rectTransform(), anchors);
  return label;
}

// A button is a panel with the click component, a click sound and a centred label as its child.
// Code that changes the label later reaches it through GetComponentInChildren. The returned
// pointer is not owned by the caller: the component belongs to its game object.
engine::Button* ProductionLobbyUiInstaller::Button(engine::Transform* parent, std::string_view name,
                                                   std::string_view label, const Anchors& anchors,
                                                   const engine::Color& color, std::function<void()> action, int size) {
  engine::Image* image = Panel(parent, name, anchors, color);
  auto button = image->gameObject()->AddComponent<engine::Button>();
  button->SetTargetGraphic(image);
  image->gameObject()->AddComponent<Audio::ZorUiClickAudio>();
  // An empty function is not subscribed, so such a button has its sound and no action.
  if (action) button->onClick.Add(std::move(action));
  Label(image->transform(), label, size, Full, engine::TextAnchor::MiddleCenter);
  return button.get();
}

// Puts two labels with the same inset on one panel, one for the typed text and one for the hint,
// so the typed text starts exactly where the hint stood.
engine::InputField* ProductionLobbyUiInstaller::CreateInput(engine::Transform* parent, std::string_view name,
                                                            std::string_view placeholder, const Anchors& anchors,
                                                            engine::InputField::ContentType contentType, int limit) {
  engine::Image* image = Panel(parent, name, anchors, InputBackground);
  auto field = image->gameObject()->AddComponent<engine::InputField>();
  field->SetTargetGraphic(image);
  constexpr Anchors kInset{0.04f, 0.96f, 0.0f, 1.0f};
  engine::Text* text = Label(image->transform(), "", 18, kInset, engine::TextAnchor::MiddleLeft);
  text->SetRaycastTarget(true);
  engine::Text* hint = Label(image->transform(), placeholder, 18, kInset, engine::TextAnchor::MiddleLeft);
  hint->SetColor(Placeholder);
  field->SetTextComponent(text);
  field->SetPlaceholder(hint);
  // A limit of 0 or less is raised to 1, so a field made here has a positive limit whatever the
  // caller passes.
  field->SetCharacterLimit(std::max(1, limit));
  field->SetContentType(contentType);
  return field.get();
}

// Wraps a member function for use as a click handler. The lambda holds a Ref instead of a bare
// this, so a click that arrives after the screen has been destroyed finds it empty and does
// nothing.
std::function<void()> ProductionLobbyUiInstaller::Action(void (ProductionLobbyUiInstaller::*member)()) {
  engine::Ref<ProductionLobbyUiInstaller> self = this;
  return [self, member] {
    if (auto* screen = self.get()) (screen->*member)();
  };
}

// ---- Installation ----

bool ProductionLobbyUiInstaller::EnsureInstalled() {
  if (!engine::EqualsIgnoreCase(engine::SceneManager::GetActiveScene().name(), "Lobby")) return false;
  ProductionLobbyUiInstaller* screen = engine::FindObjectOfType<ProductionLobbyUiInstaller>();
  if (!screen) {
    screen = engine::GameObject::Create(std::string(ObjectName))->AddComponent<ProductionLobbyUiInstaller>().get();
  }
  // Also called for a component created just above: it gives the caller a result, and if Awake has
  // already built the canvas it ends at the first check.
  return screen && screen->EnsureCanvasReady();
}

// Two controls stand for the whole screen: the team button from the bottom row and the body text
// from the section window. Both paths have to follow the names and nesting used by the Build
// functions. Renaming one of those objects alone would make a complete canvas look broken and have
// it destroyed at the next check.
bool ProductionLobbyUiInstaller::HasRequiredControls(const engine::GameObject* canvas) {
  if (!canvas) return false;
  engine::Transform* team = canvas->transform()->Find(TeamButtonPath);
  engine::Transform* body = canvas->transform()->Find(SectionBodyPath);
  return team && team->gameObject()->GetComponent<engine::Button>() && body &&
         body->gameObject()->GetComponent<engine::Text>();
}

// Settles the canvas in three steps: keep the one already held, adopt one found by name, or build
// a new one. A canvas without its controls is destroyed immediately rather than later, so that it
// is gone before the lookup by name or the build that follows.
bool ProductionLobbyUiInstaller::EnsureCanvasReady() {
  // Comes before any early return, because an adopted canvas needs an event system for its clicks
  // as much as a new one.
  Builder::EnsureEventSystem();
  if (engine::Canvas* canvas = productionCanvas.get()) {
    if (HasRequiredControls(canvas->gameObject())) return true;
    engine::DestroyImmediate(canvas->gameObject());
    productionCanvas = nullptr;
  }
  if (engine::GameObject* found = engine::GameObject::Find(CanvasName)) {
    engine::Canvas* canvas = found->GetComponent<engine::Canvas>();
    if (canvas && HasRequiredControls(found)) {
      productionCanvas = canvas;
      return true;
    }
    engine::DestroyImmediate(found);
  }
  try {
    Build();
  } catch (...) {
    // Build can throw halfway, with its canvas already in the scene. The leftover is switched off
    // as well as destroyed, so it is neither drawn nor able to catch clicks while it waits for
    // removal.
    if (engine::GameObject* partial = engine::GameObject::Find(CanvasName)) {
      partial->SetActive(false);
      engine::Destroy(partial);
    }
    productionCanvas = nullptr;
    std::string what = "unknown exception";
    try {
      // Rethrowing inside a second try gives access to the message of a std::exception. Anything
      // else that was thrown keeps the text "unknown exception".
      throw;
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    engine::Log::Error("ZOR responsive lobby UI could not be created: " + what);
    return false;
  }
  return static_cast<bool>(productionCanvas);
}

// Nests the layout in layers: a backdrop over the full canvas, a viewport for the device's safe
// area, a content frame, and "SafeRoot" with a margin of its own. The bars, buttons and windows
// all go below "SafeRoot", so they move together when the safe area changes.
void ProductionLobbyUiInstaller::Build() {
  engine::GameObject* canvasObject = Builder::CreateCanvas(CanvasName, SortingOrder, true, false);
  engine::Canvas* canvas = canvasObject->GetComponent<engine::Canvas>();
  engine::Transform* root = canvasObject->transform();

  Panel(root, "LobbyBackdrop", Full, Backdrop)->SetRaycastTarget(false);
  engine::RectTransform* viewport = Builder::CreateRect(root, "LobbySafeViewport");
  Fit(viewport, Full);
  // This component also makes LobbySafeAreaRuntime switch itself off, since "SafeRoot" then has it
  // on an ancestor. Without it, both the frame and that runtime would depend on who fits the
  // screen.
  viewport->gameObject()->AddComponent<Hud::MobileSafeArea>();
  engine::RectTransform* frame = Builder::CreateRect(viewport->transform(), "LobbyContentFrame");
  Fit(frame, Full);
  auto fitter = frame->gameObject()->AddComponent<engine::AspectRatioFitter>();
  // With mode None the frame keeps its stretched anchors. The 16:9 ratio set below has an effect
  // only once a fitting mode is chosen.
  fitter->SetAspectMode(engine::AspectRatioFitter::AspectMode::None);
  fitter->SetAspectRatio(1.7777778f);

  LobbyRuntimeGuard::DisableLegacyLobbyArtwork();
  engine::RawImage* background = Builder::CreateRawImage(frame->transform(), "LobbyBackground", nullptr,
                                                         engine::Rect(0.0f, 0.0f, 1.0f, 1.0f), PlainWhite, false);
  Fit(background->rectTransform(), Full);
  // Without a texture the image would cover the backdrop with plain white, so it stays disabled.
  background->SetEnabled(false);

  engine::RectTransform* safe = Builder::CreateRect(frame->transform(), "SafeRoot");
  safe->SetAnchorMin({0.0f, 0.0f});
  safe->SetAnchorMax({1.0f, 1.0f});
  // The offsets inset the area by 34 units left and right and by 24 at the top and bottom. The
  // second pair is negative because it is measured from the upper-right anchor inwards.
  safe->SetOffsetMin({34.0f, 24.0f});
  safe->SetOffsetMax({-34.0f, -24.0f});
  safeRoot = safe;

  engine::Transform* safeTransform = safe->transform();
  BuildTopBar(safeTransform);
  BuildModePanel(safeTransform);
  BuildBottomActions(safeTransform);
  // The windows are built after the bar, the mode panel and the bottom buttons, so as later
  // siblings they lie on top of them.
  BuildSettingsWindow(safeTransform);
  BuildSectionWindow(safeTransform);
  BuildAccountWindow(safeTransform);
  // Assigned last, so a canvas held here has been through every build step. If one of them throws,
  // the field is still empty and EnsureCanvasReady cleans up by name.
  productionCanvas = canvas;
}

// The name and connection labels are kept in fields because RefreshLobbyState and
// RefreshConnectionState overwrite them. The wording given here is what shows until the first
// refresh.
void ProductionLobbyUiInstaller::BuildTopBar(engine::Transform* root) {
  using A = engine::TextAnchor;
  engine::Transform* profile = Panel(root, "Profile", {0.018f, 0.28f, 0.83f, 0.975f}, NavySoft)->transform();
  profileNameText = Label(profile, "PLAYER", 26, {0.23f, 0.95f, 0.47f, 0.91f}, A::MiddleLeft);
  connectionText = Label(profile, "GUEST • OFFLINE MATCH", 14, {0.23f, 0.95f, 0.1f, 0.47f}, A::MiddleLeft);
  engine::RawImage* badge =
      Builder::CreateRawImage(profile, "ProfileBadge", engine::Resources::Load<engine::Texture>(AppIconPath),
                              engine::Rect(0.0f, 0.0f, 1.0f, 1.0f), PlainWhite, false);
  Fit(badge->rectTransform(), {0.03f, 0.19f, 0.18f, 0.82f});

  engine::Transform* wallet = Panel(root, "Wallet", {0.7f, 0.865f, 0.9f, 0.975f}, NavySoft)->transform();
  Label(wallet, "GOLD  0     COINS  0", 18, Full, A::MiddleCenter);
  Button(root, "Settings", "SETTINGS", {0.88f, 0.985f, 0.9f, 0.975f}, Navy,
         Action(&ProductionLobbyUiInstaller::ToggleSettings), 17);
}

void ProductionLobbyUiInstaller::BuildModePanel(engine::Transform* root) {
  using A = engine::TextAnchor;
  engine::Transform* panel = Panel(root, "ModePanel", {0.018f, 0.27f, 0.18f, 0.48f}, NavySoft)->transform();
  Label(panel, "BATTLE MODE", 19, {0.07f, 0.93f, 0.8f, 0.96f}, A::MiddleLeft);
  modeText = Label(panel, "SOLO", 30, {0.07f, 0.93f, 0.57f, 0.8f}, A::MiddleLeft);
  // SetMode takes an argument, which Action cannot bind, so the two mode buttons repeat its Ref
  // guard in their own lambdas.
  engine::Ref<ProductionLobbyUiInstaller> self = this;
  Button(
      panel, "Solo", "SOLO", {0.07f, 0.47f, 0.3f, 0.51f}, Orange,
      [self] {
        if (self) self->SetMode(MatchMode::Solo);
      },
      18);
  Button(
      panel, "Squad", "SQUAD", {0.53f, 0.93f, 0.3f, 0.51f}, Navy,
      [self] {
        if (self) self->SetMode(MatchMode::Squad);
      },
      18);
  Button(panel, "Prev", "◀", {0.07f, 0.2f, 0.06f, 0.24f}, Navy, Action(&ProductionLobbyUiInstaller::PreviousCharacter),
         22);
  characterText = Label(panel, "SOLDIER 02", 16, {0.23f, 0.77f, 0.06f, 0.24f}, A::MiddleCenter);
  Button(panel, "Next", "▶", {0.8f, 0.93f, 0.06f, 0.24f}, Navy, Action(&ProductionLobbyUiInstaller::NextCharacter), 22);
}

void ProductionLobbyUiInstaller::BuildBottomActions(engine::Transform* root) {
  Button(root, "Start", "START", {0.018f, 0.27f, 0.025f, 0.145f}, Orange,
         Action(&ProductionLobbyUiInstaller::StartMatch), 36);
  Button(root, "Team", "TEAM", {0.33f, 0.46f, 0.025f, 0.105f}, Navy, Action(&ProductionLobbyUiInstaller::OpenTeam), 19);
  Button(root, "Loadout", "LOADOUT", {0.475f, 0.605f, 0.025f, 0.105f}, Navy,
         Action(&ProductionLobbyUiInstaller::OpenLoadout), 19);
  Button(root, "Missions", "MISSIONS", {0.62f, 0.75f, 0.025f, 0.105f}, Navy,
         Action(&ProductionLobbyUiInstaller::OpenMissions), 19);
  Button(root, "Account", "ACCOUNT", {0.765f, 0.895f, 0.025f, 0.105f}, Navy,
         Action(&ProductionLobbyUiInstaller::OpenAccountPanel), 19);
}

// The labels on the left are kept in fields because ApplySavedSettings rewrites them. Music, sound
// and quality are stored at each press, so the "SAVE & CLOSE" button has nothing left to save and
// only toggles the window.
void ProductionLobbyUiInstaller::BuildSettingsWindow(engine::Transform* root) {
  using A = engine::TextAnchor;
  engine::Image* window = Panel(root, "SettingsModal", {0.29f, 0.71f, 0.1f, 0.9f}, WindowBackground);
  engine::Transform* w = window->transform();
  Label(w, "SETTINGS", 32, {0.08f, 0.92f, 0.86f, 0.97f}, A::MiddleCenter);
  musicText = Label(w, "MUSIC: ON", 22, {0.1f, 0.58f, 0.72f, 0.82f}, A::MiddleLeft);
  Button(w, "MusicToggle", "TOGGLE", {0.63f, 0.9f, 0.72f, 0.82f}, NavySoft,
         Action(&ProductionLobbyUiInstaller::ToggleMusic), 17);
  sfxText = Label(w, "SFX: ON", 22, {0.1f, 0.58f, 0.59f, 0.69f}, A::MiddleLeft);
  Button(w, "SfxToggle", "TOGGLE", {0.63f, 0.9f, 0.59f, 0.69f}, NavySoft,
         Action(&ProductionLobbyUiInstaller::ToggleSfx), 17);
  qualityText = Label(w, "GRAPHICS: MEDIUM", 21, {0.1f, 0.58f, 0.46f, 0.56f}, A::MiddleLeft);
  Button(w, "Quality", "CHANGE", {0.63f, 0.9f, 0.46f, 0.56f}, NavySoft,
         Action(&ProductionLobbyUiInstaller::CycleQuality), 17);
  languageText = Label(w, "LANGUAGE", 21, {0.1f, 0.58f, 0.33f, 0.43f}, A::MiddleLeft);
  Button(w, "Language", "CHANGE", {0.63f, 0.9f, 0.33f, 0.43f}, NavySoft,
         Action(&ProductionLobbyUiInstaller::CycleLanguage), 17);
  Button(w, "AccountPrivacy", "ACCOUNT & PRIVACY", {0.18f, 0.82f, 0.19f, 0.29f}, NavySoft,
         Action(&ProductionLobbyUiInstaller::OpenAccountPrivacy), 17);
  Button(w, "Close", "SAVE & CLOSE", {0.22f, 0.78f, 0.04f, 0.14f}, Orange,
         Action(&ProductionLobbyUiInstaller::ToggleSettings), 20);
  window->gameObject()->SetActive(false);
  settingsPanel = window->gameObject();
}

// One window serves the sections TEAM, LOADOUT, MISSIONS and ACCOUNT & PRIVACY. The optional parts
// are all created here and left hidden. OpenSection hides them again on each opening, and each
// section then shows the parts it needs.
void ProductionLobbyUiInstaller::BuildSectionWindow(engine::Transform* root) {
  using A = engine::TextAnchor;
  engine::Image* window = Panel(root, "LobbySectionModal", {0.29f, 0.77f, 0.2f, 0.8f}, WindowBackground);
  engine::Transform* w = window->transform();
  // Renamed from the common "Text", as is the body below, because OpenSection picks these two out
  // by name. HasRequiredControls looks for the body as well.
  Label(w, "SECTION", 32, {0.08f, 0.92f, 0.76f, 0.94f}, A::MiddleCenter)->gameObject()->SetName("SectionTitle");
  engine::Text* body = Label(w, "", 21, {0.1f, 0.9f, 0.24f, 0.75f}, A::MiddleCenter);
  body->gameObject()->SetName("SectionBody");
  sectionBodyText = body;

  engine::Button* policy = Button(
      w, "PrivacyPolicy", "OPEN FULL POLICY", {0.05f, 0.35f, 0.06f, 0.18f}, NavySoft, [] { OpenFullPrivacyPolicy(); },
      16);
  policy->gameObject()->SetActive(false);
  // Starts out as the policy button but is shared: OpenLoadout and OpenAccountPrivacy each replace
  // its handlers and its label before they show it.
  sectionActionButton = policy->gameObject();
  engine::Button* remove = Button(w, "DeleteAccount", "DELETE ACCOUNT", {0.37f, 0.67f, 0.06f, 0.18f}, Destructive,
                                  Action(&ProductionLobbyUiInstaller::DeleteAccount), 15);
  // Kept because this label reports the progress of a deletion: the request to press again, a
  // missing account, success or failure.
  deleteButtonText = remove->gameObject()->GetComponentInChildren<engine::Text>(true);
  remove->gameObject()->SetActive(false);
  sectionDeleteButton = remove->gameObject();
  Button(w, "Close", "CLOSE", {0.69f, 0.95f, 0.06f, 0.18f}, Orange, Action(&ProductionLobbyUiInstaller::CloseSection),
         18);

  engine::RectTransform* team = Builder::CreateRect(w, "TeamControls");
  // The team controls reach from 0.21 to 0.5 of the window's height, while the body normally
  // starts at 0.24. OpenTeam therefore lifts the body to 0.52.
  Fit(team, {0.08f, 0.92f, 0.21f, 0.5f});
  BuildTeamControls(team->transform());
  team->gameObject()->SetActive(false);
  teamControls = team->gameObject();

  engine::RectTransform* wardrobe = Builder::CreateRect(w, "WardrobeControls");
  // These controls reach up to 0.67, so OpenLoadout squeezes the body into 0.68 to 0.75. Changing
  // one of these ranges means changing the other.
  Fit(wardrobe, {0.08f, 0.53f, 0.23f, 0.67f});
  BuildWardrobeControls(wardrobe->transform());
  wardrobe->gameObject()->SetActive(false);
  wardrobeControls = wardrobe->gameObject();

  window->gameObject()->SetActive(false);
  sectionPanel = window->gameObject();
}

// One input field feeds both "ADD FRIEND" and "CREATE / INVITE": the button pressed decides what
// the name is used for.
void ProductionLobbyUiInstaller::BuildTeamControls(engine::Transform* team) {
  teamInviteInput = CreateInput(team, "InviteName", "INVITE PLAYER", {0.0f, 0.72f, 0.68f, 1.0f},
                                engine::InputField::ContentType::Standard, 18);
  Button(team, "AddFriend", "ADD FRIEND", {0.74f, 1.0f, 0.68f, 1.0f}, NavySoft,
         Action(&ProductionLobbyUiInstaller::SendFriendRequestFromInput), 12);
  teamStatusText = Label(team, "", 14, {0.0f, 1.0f, 0.34f, 0.65f}, engine::TextAnchor::MiddleCenter);
  Button(team, "Invite", "CREATE / INVITE", {0.0f, 0.31f, 0.0f, 0.3f}, NavySoft,
         Action(&ProductionLobbyUiInstaller::CreateOrInviteSquad), 14);
  Button(team, "Ready", "READY", {0.33f, 0.52f, 0.0f, 0.3f}, Orange,
         Action(&ProductionLobbyUiInstaller::MarkSquadReady), 14);
  Button(team, "Invites", "CHECK INVITES", {0.54f, 0.79f, 0.0f, 0.3f}, NavySoft,
         Action(&ProductionLobbyUiInstaller::AcceptLatestSocialInvite), 12);
  Button(team, "Leave", "LEAVE", {0.81f, 1.0f, 0.0f, 0.3f}, Destructive,
         Action(&ProductionLobbyUiInstaller::LeaveSquad), 14);
}

// The upper arrows step through the slots and the lower ones through the items of the current
// slot. Stepping changes the preview alone; nothing is stored before "EQUIP & SAVE".
void ProductionLobbyUiInstaller::BuildWardrobeControls(engine::Transform* wardrobe) {
  using A = engine::TextAnchor;
  wardrobeSlotText = Label(wardrobe, "TORSO", 20, {0.18f, 0.82f, 0.78f, 0.98f}, A::MiddleCenter);
  Button(wardrobe, "PrevSlot", "◀", {0.0f, 0.15f, 0.78f, 0.98f}, NavySoft,
         Action(&ProductionLobbyUiInstaller::PreviousWardrobeSlot), 27);
  Button(wardrobe, "NextSlot", "▶", {0.85f, 1.0f, 0.78f, 0.98f}, NavySoft,
         Action(&ProductionLobbyUiInstaller::NextWardrobeSlot), 27);
  engine::Image* swatch = Builder::CreateImage(wardrobe, "ColorPreview", PlainWhite, false);
  Fit(swatch->rectTransform(), {0.37f, 0.63f, 0.49f, 0.73f});
  wardrobeSwatch = swatch;
  wardrobeItemText = Label(wardrobe, "FOREST UNIFORM", 17, {0.18f, 0.82f, 0.28f, 0.46f}, A::MiddleCenter);
  Button(wardrobe, "PrevItem", "◀", {0.0f, 0.15f, 0.28f, 0.46f}, NavySoft,
         Action(&ProductionLobbyUiInstaller::PreviousWardrobeItem), 27);
  Button(wardrobe, "NextItem", "▶", {0.85f, 1.0f, 0.28f, 0.46f}, NavySoft,
         Action(&ProductionLobbyUiInstaller::NextWardrobeItem), 27);
  Button(wardrobe, "Equip", "EQUIP & SAVE", {0.22f, 0.78f, 0.12f, 0.25f}, Orange,
         Action(&ProductionLobbyUiInstaller::EquipWardrobeItem), 15);
  wardrobeStatusText = Label(wardrobe, "", 13, {0.0f, 1.0f, 0.0f, 0.1f}, A::MiddleCenter);
}

// The e-mail, password, Google and create controls are built here, but RefreshAccountPanel hides
// them each time the window opens. That is why some of their anchors share space with the visible
// controls, such as the status line.
void ProductionLobbyUiInstaller::BuildAccountWindow(engine::Transform* root) {
  using A = engine::TextAnchor;
  using Content = engine::InputField::ContentType;
  engine::Image* window = Panel(root, "AccountModal", {0.31f, 0.69f, 0.25f, 0.75f}, AccountWindowBackground);
  engine::Transform* w = window->transform();
  Label(w, "ACCOUNT", 30, {0.08f, 0.92f, 0.8f, 0.96f}, A::MiddleCenter);
  accountPlayerNameInput =
      CreateInput(w, "PlayerName", "PLAYER NAME", {0.1f, 0.9f, 0.59f, 0.75f}, Content::Standard, 18);
  accountEmailInput = CreateInput(w, "Email", "EMAIL", {0.1f, 0.9f, 0.57f, 0.68f}, Content::EmailAddress, 160);
  accountPasswordInput = CreateInput(w, "Password", "PASSWORD", {0.1f, 0.9f, 0.44f, 0.55f}, Content::Password, 72);
  accountStatusText = Label(w, "", 14, {0.1f, 0.9f, 0.42f, 0.55f}, A::MiddleCenter);

  engine::Button* google = Button(w, "GoogleSignIn", "CONTINUE WITH GOOGLE", {0.18f, 0.82f, 0.27f, 0.36f}, PlainWhite,
                                  Action(&ProductionLobbyUiInstaller::SignInWithGoogle), 16);
  if (auto* label = google->gameObject()->GetComponentInChildren<engine::Text>(true)) {
    // Label makes its texts White, which could not be read on this PlainWhite button.
    label->SetColor(engine::Color(0.08f, 0.1f, 0.12f, 1.0f));
  }
  if (auto icon = engine::Resources::Load<engine::Texture>(GoogleIconPath)) {
    engine::RawImage* g = Builder::CreateRawImage(google->transform(), "GoogleG", icon,
                                                  engine::Rect(0.0f, 0.0f, 1.0f, 1.0f), PlainWhite, false);
    Fit(g->rectTransform(), {0.025f, 0.16f, 0.12f, 0.88f});
    auto square = g->gameObject()->AddComponent<engine::AspectRatioFitter>();
    square->SetAspectRatio(1.0f);
    // Fitting in the parent with a ratio of 1 keeps the icon square, whatever shape its slot has
    // on the device.
    square->SetAspectMode(engine::AspectRatioFitter::AspectMode::FitInParent);
  } else {
    // A missing icon is logged and the button is still made, with its label alone.
    engine::Log::Error("Official Google sign-in icon is missing from Resources/UI.");
  }
  accountGoogleButton = google;
  accountSignInButton = Button(w, "SignIn", "SIGN IN", {0.1f, 0.48f, 0.23f, 0.37f}, Orange,
                               Action(&ProductionLobbyUiInstaller::SignInAccount), 17);
  accountCreateButton = Button(w, "Create", "CREATE ACCOUNT", {0.38f, 0.68f, 0.14f, 0.24f}, NavySoft,
                               Action(&ProductionLobbyUiInstaller::CreateAccount), 15);
  accountSignOutButton = Button(w, "SignOut", "SIGN OUT", {0.52f, 0.9f, 0.23f, 0.37f}, Destructive,
                                Action(&ProductionLobbyUiInstaller::SignOutAccount), 15);
  Button(w, "Close", "SAVE & CLOSE", {0.1f, 0.9f, 0.05f, 0.18f}, NavySoft,
         Action(&ProductionLobbyUiInstaller::CloseAccountPanel), 17);
  window->gameObject()->SetActive(false);
  authPanel = window->gameObject();
}

// ---- Redrawing ----

void ProductionLobbyUiInstaller::RefreshLobbyState() {
  auto state = LobbyState::Instance();
  if (!state) return;
  Builder::WriteText(modeText.get(), T(state->SelectedMode() == MatchMode::Squad ? "SQUAD" : "SOLO"));
  // The wording comes from the id itself: "soldier_02" becomes "SOLDIER 02", and that result is
  // the key handed to T.
  Builder::WriteText(characterText.get(),
                     T(engine::ToUpperInvariant(engine::Replace(state->SelectedCharacterId(), "_", " "))));
  // The player's own name does not pass through T, so a name that happens to equal a translated
  // word stays as typed. The default "PLAYER" is translated.
  Builder::WriteText(profileNameText.get(), engine::IsBlank(state->DisplayName()) ? T("PLAYER") : state->DisplayName());
  RefreshConnectionState();
}

void ProductionLobbyUiInstaller::RefreshConnectionState() {
  engine::Text* line = connectionText.get();
  if (!line) return;
  const bool reachable = engine::Reachability::internetReachability() != engine::NetworkReachability::NotReachable;
  // The session decides first, so a player without one is a guest even with a working network.
  // With a session, the choice rests on the reachability reported by the device; no request is
  // sent to the server to find out.
  const char* key = !HasSession() ? "GUEST • OFFLINE MATCH" : reachable ? "ACCOUNT CONNECTED" : "QAM SERVER OFFLINE";
  Builder::WriteText(line, T(key));
}

// Brings the sound, the graphics preset and the settings texts into line with PlayerPrefs. The
// toggles write their key first and then call this, so there is one place that applies settings. A
// missing key counts as 1, which means music on, sound on and medium quality.
void ProductionLobbyUiInstaller::ApplySavedSettings() {
  using Audio::ZorAudioRuntime;
  using Core::DeviceGraphicsConfigurator;
  const int music = engine::PlayerPrefs::GetInt(ZorAudioRuntime::MusicKey, 1);
  const int sfx = engine::PlayerPrefs::GetInt(ZorAudioRuntime::SfxKey, 1);
  const int quality = engine::PlayerPrefs::GetInt(DeviceGraphicsConfigurator::kQualityKey, 1);
  ZorAudioRuntime::ApplySettings();
  // A stored value outside the presets is pulled into 0 to 2, and the text below treats it the
  // same way: 7 applies preset 2 and reads HIGH, -1 applies preset 0 and reads LOW.
  DeviceGraphicsConfigurator::ApplyPreset(std::clamp(quality, 0, 2));
  Builder::WriteText(musicText.get(), T("MUSIC") + ": " + T(music == 1 ? "ON" : "OFF"));
  Builder::WriteText(sfxText.get(), T("SFX") + ": " + T(sfx == 1 ? "ON" : "OFF"));
  Builder::WriteText(qualityText.get(), T("GRAPHICS") + ": " +
                                            T(quality <= 0   ? "LOW"
                                              : quality == 1 ? "MEDIUM"
                                                             : "HIGH"));
  Builder::WriteText(languageText.get(), T("LANGUAGE") + ": " + ZorLocalizationRuntime::CurrentLabel());
  engine::PlayerPrefs::Save();
}

// ---- Main controls ----

void ProductionLobbyUiInstaller::ToggleSettings() {
  if (!settingsPanel) return;
  // Opening hides the section and account windows, so the settings do not lie over another window.
  // Closing leaves both as they are.
  if (!Shown(settingsPanel)) {
    Show(sectionPanel, false);
    Show(authPanel, false);
  }
  Show(settingsPanel, !Shown(settingsPanel));
}

void ProductionLobbyUiInstaller::ToggleMusic() {
  const std::string_view key = Audio::ZorAudioRuntime::MusicKey;
  // Anything but 1 counts as off and is switched to 1: a stored 1 becomes 0, while a 0 or a 5
  // becomes 1. With no stored value the first press turns the music off.
  engine::PlayerPrefs::SetInt(key, engine::PlayerPrefs::GetInt(key, 1) == 1 ? 0 : 1);
  ApplySavedSettings();
}

void ProductionLobbyUiInstaller::ToggleSfx() {
  const std::string_view key = Audio::ZorAudioRuntime::SfxKey;
  engine::PlayerPrefs::SetInt(key, engine::PlayerPrefs::GetInt(key, 1) == 1 ? 0 : 1);
  ApplySavedSettings();
}

void ProductionLobbyUiInstaller::CycleQuality() {
  const std::string_view key = Core::DeviceGraphicsConfigurator::kQualityKey;
  // Steps through 0, 1, 2 and back to 0, as (2 + 1) % 3 = 0. With no stored value the count starts
  // at 1, so the first press gives 2.
  engine::PlayerPrefs::SetInt(key, (engine::PlayerPrefs::GetInt(key, 1) + 1) % 3);
  ApplySavedSettings();
}

// No redraw is requested here: the texts follow through the LanguageChanged subscription made in
// Awake.
void ProductionLobbyUiInstaller::CycleLanguage() { ZorLocalizationRuntime::SelectNextLanguage(); }

void ProductionLobbyUiInstaller::HandleLanguageChanged(Localization::ZorLanguage /*language*/) {
  ApplySavedSettings();
  RefreshLobbyState();
}

void ProductionLobbyUiInstaller::PreviousCharacter() { CycleCharacter(-1); }

void ProductionLobbyUiInstaller::NextCharacter() { CycleCharacter(1); }

// Finds the neighbour among six numbered soldiers. An id without the prefix counts as number 2. A
// number that cannot be read arrives as 0, and the clamp raises it to 1.
int ProductionLobbyUiInstaller::NextCharacterNumber(std::string_view characterId, int step) {
  int number = 2;
  if (!characterId.empty() && engine::StartsWithIgnoreCase(characterId, kSoldierPrefix)) {
    number = ParseIntOrZero(characterId.substr(kSoldierPrefix.size()));
  }
  number = std::clamp(number, 1, 6);
  // Counts from 0 for the modulo and adds 6 before the second one, because % keeps the sign of a
  // negative number. From 1 with step -1: -1 % 6 = -1, plus 6 is 5, which gives soldier 6. From 6
  // with step 1: 6 % 6 = 0, which gives soldier 1.
  return ((number - 1 + step) % 6 + 6) % 6 + 1;
}

void ProductionLobbyUiInstaller::CycleCharacter(int step) {
  auto state = LobbyState::Instance();
  if (!state) return;
  const int number = NextCharacterNumber(state->SelectedCharacterId(), step);
  // Pads to two digits, so 3 becomes "soldier_03". The state is changed before the save starts,
  // because the save takes the selection from there.
  state->SetCharacter(std::string(kSoldierPrefix) + (number < 10 ? "0" : "") + std::to_string(number));
  PersistProfileSelection();
}

void ProductionLobbyUiInstaller::SetMode(MatchMode mode) {
  if (auto state = LobbyState::Instance()) state->SetMode(mode);
}

// A squad match with a session has to pass through the squad's matchmaking first. Solo play, and
// squad mode without a session, request the match from the lobby state directly.
void ProductionLobbyUiInstaller::StartMatch() {
  auto state = LobbyState::Instance();
  if (!state) return;
  if (engine::IsBlank(state->DisplayName())) state->SetDisplayName("Player");
  if (state->SelectedMode() == MatchMode::Squad && HasSession()) {
    SquadLobbyController* controller = engine::FindObjectOfType<SquadLobbyController>();
    if (!controller) {
      // Without a controller there is nobody to run the matchmaking, so the player gets the team
      // section instead of a match.
      OpenTeam();
      return;
    }
    engine::Ref<ProductionLobbyUiInstaller> self = this;
    // The answer may come after this screen has gone, so nothing is taken for granted in the
    // callback. Success looks the lobby state up afresh and starts the match even without the
    // screen, while a failure opens the team section only if the screen still exists.
    controller->StartSquadMatchmaking([self](bool ok, const std::string& /*text*/) {
      if (ok) {
        if (auto lobby = LobbyState::Instance()) lobby->RequestStartMatch();
      } else if (auto* screen = self.get()) {
        screen->OpenTeam();
      }
    });
    return;
  }
  state->RequestStartMatch();
}

void ProductionLobbyUiInstaller::SetBodyRect(float yMin, float yMax) {
  if (auto* body = sectionBodyText.get()) Fit(body->rectTransform(), {0.1f, 0.9f, yMin, yMax});
}

// Puts the shared window back to its bare form before filling in the title and body. Callers
// therefore have to show their own controls and move the body after this call; done before, both
// would be undone.
void ProductionLobbyUiInstaller::OpenSection(std::string_view title, std::string_view body) {
  Show(settingsPanel, false);
  engine::GameObject* window = sectionPanel.get();
  if (!window) return;
  // Raised on each opening, even of the same section. If a running team refresh noted 4 and the
  // number is now 5, that refresh drops its text.
  ++sectionGeneration_;
  Show(sectionActionButton, false);
  Show(sectionDeleteButton, false);
  Show(teamControls, false);
  Show(wardrobeControls, false);
  SetBodyRect(0.24f, 0.75f);
  // A first press on the delete button does not carry over to a later opening; the confirmation
  // starts again from the beginning.
  deleteConfirmArmed = false;
  Builder::WriteText(deleteButtonText.get(), T("DELETE ACCOUNT"));
  // The flag includes inactive objects, which matters because the window is usually still hidden
  // here. It is shown after the texts are written, so the previous section does not flash up.
  for (engine::Text* text : window->GetComponentsInChildren<engine::Text>(true)) {
    const std::string& name = text->gameObject()->name();
    if (name == "SectionTitle") Builder::WriteText(text, T(title));
    if (name == "SectionBody") Builder::WriteText(text, T(body));
  }
  window->SetActive(true);
}

void ProductionLobbyUiInstaller::CloseSection() { Show(sectionPanel, false); }

// ---- Section TEAM ----

void ProductionLobbyUiInstaller::OpenTeam() {
  SquadLobbyState* squad = SquadLobbyState::Instance().get();
  std::string body;
  if (!HasSession()) {
    body = T("Connecting to QAM server...");
  } else if (squad && squad->HasSquad()) {
    body = T("YOU") + "   " + T("READY") + "\n" + std::to_string(squad->Members().size()) + " / 4";
  } else {
    body = T("Invite friends and manage your squad before deployment.");
  }
  OpenSection("TEAM", body);
  // Without a session the invite, ready and leave controls stay hidden and the body says that the
  // connection is still being made.
  Show(teamControls, HasSession());
  SetBodyRect(0.52f, 0.75f);
  SquadLobbyController* controller = engine::FindObjectOfType<SquadLobbyController>();
  BindSquadController(controller);
  if (controller && squad && squad->HasSquad()) controller->RefreshMembers();
  // Started after OpenSection, so that the coroutine notes the number of the section just opened.
  // The body written above is provisional and is replaced once the friends and the room have been
  // loaded.
  StartCoroutine(RefreshQamTeamOverview());
}

// Keeps the status handler on one controller at a time. Meeting the same controller again changes
// nothing, so opening the section repeatedly does not add handlers, and a new controller takes
// over after the old one has been released. Its last status is shown at once, since the event only
// reports what happens from now on.
void ProductionLobbyUiInstaller::BindSquadController(SquadLobbyController* controller) {
  if (controller == boundSquadController.get()) return;
  if (auto* old = boundSquadController.get())
    old->StatusChanged.Remove(this, &ProductionLobbyUiInstaller::HandleSquadStatus);
  boundSquadController = controller;
  if (!controller) return;
  controller->StatusChanged.Add(this, &ProductionLobbyUiInstaller::HandleSquadStatus);
  HandleSquadStatus(controller->LastStatus());
}

// Friend requests report through this as well, so squad and friend messages share one line and the
// latest message wins.
void ProductionLobbyUiInstaller::HandleSquadStatus(const std::string& text) {
  Builder::WriteText(teamStatusText.get(), T(text));
}

// Puts the text together from the arguments and from the squad state and last room, which it reads
// itself. Both loads in RefreshQamTeamOverview have to be over before it is called, or the room
// line would show an earlier result.
std::string ProductionLobbyUiInstaller::ComposeTeamOverview(
    const std::string& username, const std::vector<Backend::QamFriendsClient::FriendEntry>& friends) {
  const auto online = std::count_if(friends.begin(), friends.end(), [](const auto& f) { return f.online; });
  std::string text = "QAM  •  " + username;
  text += "\nFRIENDS  " + std::to_string(online) + " ONLINE / " + std::to_string(friends.size());
  // Lists at most three friends, in the order received, while the line above counts all of them.
  // With five friends and two online it reads "FRIENDS  2 ONLINE / 5". A blank display name is
  // replaced by the username.
  for (std::size_t i = 0; i < friends.size() && i < 3; ++i) {
    const auto& entry = friends[i];
    text += std::string("\n") + (entry.online ? "● " : "○ ") +
            (engine::IsBlank(entry.display_name) ? entry.username : entry.display_name);
  }
  std::size_t members = 0;
  std::size_t ready = 0;
  if (auto squad = SquadLobbyState::Instance()) {
    members = squad->Members().size();
    ready = static_cast<std::size_t>(
        std::count_if(squad->Members().begin(), squad->Members().end(), [](const auto& m) { return m.is_ready; }));
  }
  // Three members with two ready give "SQUAD  3/4   READY 2/3". Without a squad state both counts
  // stay 0.
  text += "\nSQUAD  " + std::to_string(members) + "/4   READY " + std::to_string(ready) + "/" + std::to_string(members);
  const auto& room = Backend::QamMatchRoomClient::LastRoom();
  text += "\nROOM  " + (room && !engine::IsBlank(room->code) ? room->code : std::string("--"));
  return text;
}

engine::Routine ProductionLobbyUiInstaller::RefreshQamTeamOverview() {
  if (!sectionBodyText || !HasSession()) co_return;
  const int generation = sectionGeneration_;
  // Shared with the callback, which fills it while the coroutine is suspended. After a failed load
  // it is still empty, so the overview shows no friends instead of being left out.
  auto friends = std::make_shared<std::vector<Backend::QamFriendsClient::FriendEntry>>();
  if (auto* client = engine::FindObjectOfType<Backend::QamFriendsClient>()) {
    engine::Routine load = client->GetFriends(
        [friends](const std::vector<Backend::QamFriendsClient::FriendEntry>& list) { *friends = list; },
        [](const std::string& text) {
          if (!engine::IsBlank(text)) engine::Log::Warning("QAM friends refresh failed: " + text);
        });
    co_await load;
  }
  if (auto* rooms = engine::FindObjectOfType<Backend::QamMatchRoomClient>()) {
    // The callback only logs a failure. The room itself is picked up afterwards from LastRoom by
    // ComposeTeamOverview.
    engine::Routine load = rooms->LoadMyRoom([](bool ok, const std::string& text) {
      if (!ok && !engine::IsBlank(text)) engine::Log::Warning("QAM room refresh failed: " + text);
    });
    co_await load;
  }
  // Another section opened meanwhile: its body stays.
  if (generation != sectionGeneration_) co_return;
  Builder::WriteText(sectionBodyText.get(), ComposeTeamOverview(Backend::QamGameSession::Username(), *friends));
}

// Checks the session, then the name, then the client, and reports the first obstacle in the status
// line. After a request has been sent, the overview is loaded again.
void ProductionLobbyUiInstaller::SendFriendRequestFromInput() {
  if (!HasSession()) {
    HandleSquadStatus(std::string(SquadLobbyController::Connecting));
    return;
  }
  const std::string name = teamInviteInput ? engine::Trim(teamInviteInput->text()) : std::string();
  if (engine::IsBlank(name)) {
    HandleSquadStatus("Enter player username");
    return;
  }
  auto* friends = engine::FindObjectOfType<Backend::QamFriendsClient>();
  if (!friends) {
    HandleSquadStatus("Friends service unavailable");
    return;
  }
  StartCoroutine(friends->SendRequest(name, [this](bool ok, const std::string& text) {
    HandleSquadStatus(ok ? std::string("Friend request sent") : text);
    if (ok) StartCoroutine(RefreshQamTeamOverview());
  }));
}

// One button answers both kinds of invitation, friends first. It accepts the first friend request
// in the list and turns to the squad invite when there is no request, no friends client or the
// lookup fails. One press handles one invitation, and a failed reply to a friend does not go on to
// the squad.
void ProductionLobbyUiInstaller::AcceptLatestSocialInvite() {
  auto* friends = engine::FindObjectOfType<Backend::QamFriendsClient>();
  if (!friends) {
    AcceptLatestSquadInvite();
    return;
  }
  StartCoroutine(friends->GetRequests(
      [this](const std::vector<Backend::QamFriendsClient::FriendRequest>& requests) {
        // Looked up again because time has passed since the request was sent and the first client
        // may no longer exist.
        auto* responder = engine::FindObjectOfType<Backend::QamFriendsClient>();
        if (requests.empty() || !responder) {
          AcceptLatestSquadInvite();
          return;
        }
        StartCoroutine(responder->Respond(requests.front().id, true, [this](bool ok, const std::string& text) {
          HandleSquadStatus(ok ? std::string("Friend request accepted") : text);
          if (ok) StartCoroutine(RefreshQamTeamOverview());
        }));
      },
      [this](const std::string& text) {
        engine::Log::Warning("QAM friend invite lookup failed: " + text);
        AcceptLatestSquadInvite();
      }));
}

void ProductionLobbyUiInstaller::AcceptLatestSquadInvite() {
  if (auto* controller = engine::FindObjectOfType<SquadLobbyController>()) controller->AcceptLatestInvite();
}

void ProductionLobbyUiInstaller::CreateOrInviteSquad() {
  SquadLobbyController* controller = engine::FindObjectOfType<SquadLobbyController>();
  if (!controller) return;
  const std::string name = teamInviteInput ? engine::Trim(teamInviteInput->text()) : std::string();
  auto squad = SquadLobbyState::Instance();
  // A name means an invitation, with or without a squad. An empty name creates a squad only when
  // there is none; inside a squad it is still passed to InviteName.
  if ((squad && squad->HasSquad()) || !engine::IsBlank(name)) {
    controller->InviteName(name);
  } else {
    controller->CreateSquad();
  }
}

void ProductionLobbyUiInstaller::MarkSquadReady() {
  if (auto* controller = engine::FindObjectOfType<SquadLobbyController>()) controller->SetReady(true);
}

void ProductionLobbyUiInstaller::LeaveSquad() {
  if (auto* controller = engine::FindObjectOfType<SquadLobbyController>()) controller->LeaveSquad();
  // The window closes right away, without waiting for the controller to report how leaving went.
  Show(sectionPanel, false);
}

// ---- Account window and section ACCOUNT & PRIVACY ----

void ProductionLobbyUiInstaller::OpenAccountPanel() {
  Show(settingsPanel, false);
  Show(sectionPanel, false);
  if (!authPanel) return;
  Show(authPanel, true);
  RefreshAccountPanel();
}

// Redraws the account window for the current session, including the status line. A message that
// should stay visible therefore has to be set after this call.
void ProductionLobbyUiInstaller::RefreshAccountPanel() {
  const bool session = HasSession();
  // A field being edited is left alone, so a refresh that arrives when a sign-in completes does
  // not replace what the player is typing.
  if (auto* input = accountPlayerNameInput.get(); input && !input->isFocused()) {
    auto state = LobbyState::Instance();
    input->SetText(state ? state->DisplayName() : std::string("Player"));
  }
  // The casts give the list a single element type, since input fields and buttons are different
  // classes.
  for (engine::Component* hidden : {static_cast<engine::Component*>(accountEmailInput.get()),
                                    static_cast<engine::Component*>(accountPasswordInput.get()),
                                    static_cast<engine::Component*>(accountCreateButton.get()),
                                    static_cast<engine::Component*>(accountGoogleButton.get())}) {
    if (hidden) Builder::SetShown(hidden->gameObject(), false);
  }
  if (auto* signIn = accountSignInButton.get()) {
    Builder::SetShown(signIn->gameObject(), true);
    // Both buttons stay visible, but the session decides which of the two can be pressed.
    signIn->SetInteractable(!session);
    Builder::WriteText(signIn->gameObject()->GetComponentInChildren<engine::Text>(true),
                       T(session ? "CONNECTED" : "CONNECT QAM"));
  }
  if (auto* signOut = accountSignOutButton.get()) {
    Builder::SetShown(signOut->gameObject(), true);
    signOut->SetInteractable(session);
  }
  if (session) {
    const std::string& username = Backend::QamGameSession::Username();
    SetAccountStatus(engine::IsBlank(username) ? std::string("CONNECTED") : "QAM  •  " + username);
  } else {
    SetAccountStatus("Offline / connect this device");
  }
}

void ProductionLobbyUiInstaller::CloseAccountPanel() {
  // The name goes into the lobby state before the save starts, because the save reads it from
  // there. Without a session PersistProfileSelection returns at once and the window just closes.
  ApplyPlayerName();
  PersistProfileSelection();
  Show(authPanel, false);
}

void ProductionLobbyUiInstaller::ApplyPlayerName() {
  auto state = LobbyState::Instance();
  if (!accountPlayerNameInput || !state) return;
  state->SetDisplayName(accountPlayerNameInput->text());
}

void ProductionLobbyUiInstaller::SignInAccount() {
  ApplyPlayerName();
  StartQamAccountConnection();
}

// No Google sign-in and no e-mail accounts: both connect the device like SIGN IN.
void ProductionLobbyUiInstaller::SignInWithGoogle() { SignInAccount(); }

void ProductionLobbyUiInstaller::CreateAccount() { SignInAccount(); }

// Has the backend object set up first, then takes one of two ways. An existing session goes
// straight to CompleteSignIn; otherwise the bootstrap is asked to try again and its Completed
// event continues the work.
void ProductionLobbyUiInstaller::StartQamAccountConnection() {
  LobbyBackendRuntimeInstaller::EnsureInstalled();
  if (HasSession()) {
    SetAccountStatus("Connected to QAM");
    CompleteSignIn();
    return;
  }
  auto* bootstrap = engine::FindObjectOfType<Backend::QamGameSessionBootstrap>();
  if (!bootstrap) {
    SetAccountStatus("QAM connection unavailable");
    return;
  }
  SetAccountStatus("Connecting to QAM...");
  // One waiting handler at a time: a second press while connecting reports the same run once.
  if (connectionToken_ != 0) return;
  engine::Ref<ProductionLobbyUiInstaller> self = this;
  engine::Ref<Backend::QamGameSessionBootstrap> source = bootstrap;
  // Subscribed before Retry, so a run that finishes at once is heard too. The two Refs cover the
  // case that the screen or the bootstrap has gone by the time the event arrives.
  connectionToken_ = bootstrap->Completed.Add(this, [self, source](bool ok, const std::string& text) {
    auto* screen = self.get();
    if (!screen) return;
    // The handler takes itself off and sets the token back to 0, which lets the next press
    // subscribe again. If it stayed, each new attempt would be reported once more than the last.
    if (auto* b = source.get()) b->Completed.Remove(screen->connectionToken_);
    screen->connectionToken_ = 0;
    if (ok) {
      screen->SetAccountStatus("Connected to QAM");
      screen->CompleteSignIn();
    } else {
      screen->SetAccountStatus("QAM connection failed");
      if (!engine::IsBlank(text)) engine::Log::Warning("QAM account connection failed: " + text);
    }
  });
  bootstrap->Retry();
}

void ProductionLobbyUiInstaller::CompleteSignIn() { StartCoroutine(CompleteSignInRoutine()); }

engine::Routine ProductionLobbyUiInstaller::CompleteSignInRoutine() {
  bool failed = false;
  if (auto* sync = engine::FindObjectOfType<Backend::LobbyProfileSync>()) {
    try {
      co_await sync->LoadIntoLobbyAsync();
    } catch (const std::exception& e) {
      engine::Log::Warning(std::string("ZOR profile load failed after sign in: ") + e.what());
      failed = true;
    }
  }
  // Follows the awaited load because the directory entry is made from the name and character in
  // the lobby state. Sent earlier, it would carry the values from before the sign-in.
  PersistPlayerDirectory();
  RefreshAccountPanel();
  RefreshLobbyState();
  // Comes after RefreshAccountPanel, which writes the status line itself and would otherwise
  // replace this message.
  if (failed) SetAccountStatus("Signed in, but profile could not be loaded");
}

void ProductionLobbyUiInstaller::SignOutAccount() {
  // The token goes first, so the refreshes that follow ask HasSession and already draw the guest
  // state.
  Backend::QamGameSession::ClearToken();
  CompleteLocalSignOut();
}

// Empties the squad and the room, which belong to the session that ended. The lobby state is left
// alone, so the name and the chosen character stay on the screen.
void ProductionLobbyUiInstaller::CompleteLocalSignOut() {
  if (auto squad = SquadLobbyState::Instance()) squad->Clear();
  if (auto room = Backend::MatchRoomState::Instance()) room->Clear();
  SetAccountStatus("");
  RefreshAccountPanel();
  RefreshConnectionState();
}

void ProductionLobbyUiInstaller::SetAccountStatus(std::string_view text) {
  Builder::WriteText(accountStatusText.get(), T(text));
}

void ProductionLobbyUiInstaller::PersistProfileSelection() {
  if (!HasSession() || !LobbyState::Instance()) return;
  StartCoroutine(PersistProfileSelectionRoutine());
}

engine::Routine ProductionLobbyUiInstaller::PersistProfileSelectionRoutine() {
  if (auto* sync = engine::FindObjectOfType<Backend::LobbyProfileSync>()) {
    try {
      co_await sync->SaveLobbyAsync();
    } catch (const std::exception& e) {
      engine::Log::Warning(std::string("ZOR profile save failed: ") + e.what());
    }
  }
  // Runs even when the profile save failed, since the directory is written through a different
  // client.
  PersistPlayerDirectory();
}

void ProductionLobbyUiInstaller::PersistPlayerDirectory() {
  auto state = LobbyState::Instance();
  auto* squads = engine::FindObjectOfType<Backend::QamSquadClient>();
  // The session is tested again because this is also reached after an awaited save, during which
  // it may have ended.
  if (!HasSession() || !state || !squads) return;
  StartCoroutine(squads->UpsertDirectory(state->DisplayName(), state->SelectedCharacterId(),
                                         [](bool ok, const std::string& text) {
                                           if (!ok && !engine::IsBlank(text))
                                             engine::Log::Warning("ZOR player directory save failed: " + text);
                                         }));
}

std::string ProductionLobbyUiInstaller::PrivacyPolicyAddress(Localization::ZorLanguage language) {
  // Arabic adds "?lang=ar"; any other language adds "?lang=en".
  return Backend::LegalRuntimeConfig::PrivacyPolicyUrl() + "?lang=" +
         (language == Localization::ZorLanguage::Arabic ? "ar" : "en");
}

void ProductionLobbyUiInstaller::OpenFullPrivacyPolicy() {
  engine::UrlOpener::OpenUrl(PrivacyPolicyAddress(ZorLocalizationRuntime::Current()));
}

void ProductionLobbyUiInstaller::OpenAccountPrivacy() {
  OpenSection("ACCOUNT & PRIVACY", PrivacyNotice);
  if (auto* action = sectionActionButton.get()) {
    if (auto button = action->GetComponent<engine::Button>()) {
      // The button may still carry the loadout handler from an earlier section, so the list is
      // emptied. That takes every subscriber away, so the click sound is put back as a handler
      // beside the new action.
      button->onClick.Clear();
      button->onClick.Add([] { Audio::ZorAudioRuntime::PlayUiClick(); });
      button->onClick.Add([] { OpenFullPrivacyPolicy(); });
    }
    Builder::WriteText(action->GetComponentInChildren<engine::Text>(true), T("OPEN FULL POLICY"));
    action->SetActive(true);
  }
  Show(sectionDeleteButton, true);
}

// Deleting takes two presses. The first arms the button and changes its label, the second disarms
// it and sends the request, so another attempt has to be confirmed anew.
void ProductionLobbyUiInstaller::DeleteAccount() {
  if (!HasSession()) {
    Builder::WriteText(deleteButtonText.get(), T("NO ACCOUNT"));
    return;
  }
  if (!deleteConfirmArmed) {
    deleteConfirmArmed = true;
    Builder::WriteText(deleteButtonText.get(), T("PRESS AGAIN TO DELETE"));
    return;
  }
  deleteConfirmArmed = false;
  StartCoroutine(DeleteQamAccountRoutine());
}

engine::Routine ProductionLobbyUiInstaller::DeleteQamAccountRoutine() {
  // The coroutine owns the request, which keeps it alive across the wait and for reading the
  // result.
  std::unique_ptr<Backend::QamRequest> request = Backend::QamGameSession::JsonRequest("/account", "DELETE", "{}");
  request->Send();
  co_await request->Wait();
  const bool ok = request->succeeded();
  Builder::WriteText(deleteButtonText.get(), T(ok ? "ACCOUNT DELETED" : "DELETE FAILED"));
  // The local identity, the squad and the room are dropped only after the server has confirmed.
  // After a failure they stay, so the player still has the session and can try again.
  if (ok) {
    Backend::QamGameSession::ResetLocalIdentity();
    if (auto squad = SquadLobbyState::Instance()) squad->Clear();
    if (auto room = Backend::MatchRoomState::Instance()) room->Clear();
    RefreshConnectionState();
    RefreshAccountPanel();
  } else {
    const std::string body = request->text();
    // The server's reply is preferred for the log; the request's own error is used when the reply
    // is blank.
    const std::string text = engine::IsBlank(body) ? request->error() : body;
    if (!engine::IsBlank(text)) engine::Log::Warning("QAM account deletion failed: " + text);
  }
}

// ---- Sections LOADOUT and MISSIONS ----

namespace {

using Presentation::CosmeticSlot;
using Presentation::StarterCosmeticCatalog;
using Presentation::StarterWardrobeRuntime;

// Indexed by the numeric value of CosmeticSlot, so the order has to match that enumeration. The
// names are also keys for T.
constexpr std::string_view kSlotNames[] = {"HEAD", "FACE", "TORSO", "LEGS", "BACKPACK", "PARACHUTE"};

}  // namespace

void ProductionLobbyUiInstaller::OpenLoadout() {
  const std::string name = T(LobbyGameplayProgress::LoadoutName());
  OpenSection("LOADOUT", T("SELECTED") + ": " + name + "\n" + T("PRIMARY") + "  •  " + name + " " + T("RIFLE"));
  Show(wardrobeControls, true);
  SetBodyRect(0.68f, 0.75f);
  // The wardrobe labels keep their previous content until this load has finished.
  RefreshWardrobeAsync();
  if (auto* action = sectionActionButton.get()) {
    if (auto button = action->GetComponent<engine::Button>()) {
      button->onClick.Clear();
      button->onClick.Add([] { Audio::ZorAudioRuntime::PlayUiClick(); });
      button->onClick.Add(Action(&ProductionLobbyUiInstaller::CycleLoadoutAndRefresh));
    }
    Builder::WriteText(action->GetComponentInChildren<engine::Text>(true), T("NEXT LOADOUT"));
    action->SetActive(true);
  }
}

void ProductionLobbyUiInstaller::CycleLoadoutAndRefresh() {
  LobbyGameplayProgress::CycleLoadout();
  // Opening the section again redraws the body with the new loadout's name and starts another
  // wardrobe load.
  OpenLoadout();
}

// Each load gets its own number, and only the highest may apply its result. When the section is
// opened twice in quick succession, the loads get 1 and 2, and load 1 is discarded whenever it
// finishes.
void ProductionLobbyUiInstaller::RefreshWardrobeAsync() { StartCoroutine(RefreshWardrobeRoutine(++wardrobeGeneration_)); }

engine::Routine ProductionLobbyUiInstaller::RefreshWardrobeRoutine(int generation) {
  std::optional<Presentation::CosmeticLoadout> loaded;
  std::string failure;
  try {
    // The account's selection comes from the cosmetics client when there is one, otherwise from
    // the copy on this device. An exception from either way is kept as text and handled below,
    // after the check for a newer load.
    if (auto* cosmetics = engine::FindObjectOfType<Backend::SupabaseCosmeticsClient>()) {
      loaded = co_await cosmetics->LoadEquippedAsync();
    } else {
      loaded = StarterWardrobeRuntime::LoadLocal();
    }
  } catch (const std::exception& e) {
    failure = e.what();
    loaded.reset();
  }
  // A later load or an EQUIP began meanwhile: this result is stale and would put an older loadout back.
  if (generation != wardrobeGeneration_) co_return;
  if (loaded) {
    try {
      // Stored before it becomes the current loadout. If storing throws, wardrobeLoadout has not
      // been touched yet and the branch below takes over.
      StarterWardrobeRuntime::SaveLocal(loaded);
      wardrobeLoadout = loaded;
      SetWardrobeStatus("");
    } catch (const std::exception& e) {
      failure = e.what();
      loaded.reset();
    }
  }
  // Reached when loading or storing failed. The copy on the device is used instead, and the status
  // line tells the player so.
  if (!loaded) {
    wardrobeLoadout = StarterWardrobeRuntime::LoadLocal();
    SetWardrobeStatus("Offline selection loaded");
    engine::Log::Warning("ZOR wardrobe load failed: " + failure);
  }
  // The index has to be set before the labels, which draw the item it points to.
  SelectEquippedWardrobeIndex();
  RefreshWardrobeLabels();
}

void ProductionLobbyUiInstaller::PreviousWardrobeSlot() { ChangeWardrobeSlot(-1); }

void ProductionLobbyUiInstaller::NextWardrobeSlot() { ChangeWardrobeSlot(1); }

void ProductionLobbyUiInstaller::ChangeWardrobeSlot(int step) {
  const int slot = static_cast<int>(wardrobeSlot);
  // Wraps in both directions. With six slots, a step of -1 from slot 0 gives (-1 % 6 + 6) % 6 = 5,
  // the last one.
  wardrobeSlot = static_cast<CosmeticSlot>(((slot + step) % Presentation::kCosmeticSlotCount +
                                            Presentation::kCosmeticSlotCount) %
                                           Presentation::kCosmeticSlotCount);
  // The old index belonged to another slot's items, so the new slot starts at the item equipped
  // there.
  SelectEquippedWardrobeIndex();
  RefreshWardrobeLabels();
}

// Points the index at the equipped item of the current slot. If nothing is equipped, or its id is
// not among the slot's items, the first item is shown.
void ProductionLobbyUiInstaller::SelectEquippedWardrobeIndex() {
  const auto items = StarterCosmeticCatalog::GetItems(wardrobeSlot);
  const std::optional<std::string> equipped =
      wardrobeLoadout ? wardrobeLoadout->Get(wardrobeSlot) : std::optional<std::string>(std::string());
  wardrobeItemIndex = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (equipped && items[i].Id == *equipped) {
      wardrobeItemIndex = static_cast<int>(i);
      return;
    }
  }
}

void ProductionLobbyUiInstaller::RefreshWardrobeLabels() {
  const auto items = StarterCosmeticCatalog::GetItems(wardrobeSlot);
  if (items.empty()) return;
  // The clamp keeps the index inside the list of this slot. An empty list has already returned
  // above, so there is at least one item.
  const auto& item = items[static_cast<std::size_t>(std::clamp(wardrobeItemIndex, 0, static_cast<int>(items.size()) - 1))];
  const int slot = static_cast<int>(wardrobeSlot);
  if (slot >= 0 && slot < Presentation::kCosmeticSlotCount) Builder::WriteText(wardrobeSlotText.get(), T(kSlotNames[slot]));
  Builder::WriteText(wardrobeItemText.get(), T(item.Label));
  if (auto* swatch = wardrobeSwatch.get()) swatch->SetColor(item.Color);
}

void ProductionLobbyUiInstaller::PreviousWardrobeItem() { ChangeWardrobeItem(-1); }

void ProductionLobbyUiInstaller::NextWardrobeItem() { ChangeWardrobeItem(1); }

void ProductionLobbyUiInstaller::ChangeWardrobeItem(int step) {
  const int n = static_cast<int>(StarterCosmeticCatalog::GetItems(wardrobeSlot).size());
  // Also keeps the modulo below from dividing by zero.
  if (n == 0) return;
  // Wraps like the slots do: with four items, a step of -1 from index 0 gives 3.
  wardrobeItemIndex = ((wardrobeItemIndex + step) % n + n) % n;
  RefreshWardrobeLabels();
}

void ProductionLobbyUiInstaller::EquipWardrobeItem() {
  if (StarterCosmeticCatalog::GetItems(wardrobeSlot).empty()) return;
  // A load still under way must not overwrite what is saved now.
  ++wardrobeGeneration_;
  StartCoroutine(EquipWardrobeRoutine());
}

engine::Routine ProductionLobbyUiInstaller::EquipWardrobeRoutine() {
  const auto items = StarterCosmeticCatalog::GetItems(wardrobeSlot);
  if (items.empty()) co_return;
  // "EQUIP & SAVE" can be pressed before the first load has finished. Starting from the copy on
  // the device keeps the other slots' choices when this one is set.
  if (!wardrobeLoadout) wardrobeLoadout = StarterWardrobeRuntime::LoadLocal();
  const auto& item = items[static_cast<std::size_t>(std::clamp(wardrobeItemIndex, 0, static_cast<int>(items.size()) - 1))];
  wardrobeLoadout->Set(wardrobeSlot, item.Id);
  // Stored on the device before the account is tried, so the choice is kept even if the server
  // cannot be reached.
  StarterWardrobeRuntime::SaveLocal(wardrobeLoadout);
  SetWardrobeStatus("Saved on this device");
  auto* cosmetics = engine::FindObjectOfType<Backend::SupabaseCosmeticsClient>();
  if (cosmetics && HasSession()) {
    // A copy, because the player can equip something else while this save is under way and so
    // change wardrobeLoadout.
    const Presentation::CosmeticLoadout saving = *wardrobeLoadout;
    try {
      co_await cosmetics->SaveEquippedAsync(saving);
      SetWardrobeStatus("Saved to account");
    } catch (const std::exception& e) {
      SetWardrobeStatus("Saved locally; account sync pending");
      engine::Log::Warning(std::string("ZOR wardrobe save failed: ") + e.what());
    }
  }
  RefreshWardrobeLabels();
}

void ProductionLobbyUiInstaller::SetWardrobeStatus(std::string_view text) {
  Builder::WriteText(wardrobeStatusText.get(), T(text));
}

void ProductionLobbyUiInstaller::OpenMissions() { OpenSection("MISSIONS", LobbyGameplayProgress::MissionSummary()); }

// ---- Lifecycle ----

void ProductionLobbyUiInstaller::Awake() {
  // The canvas comes first, since the two calls after it write into the texts it creates.
  EnsureCanvasReady();
  ApplySavedSettings();
  RefreshLobbyState();
  // The subscription is tried only here, so the lobby state has to exist by now. That is why
  // LobbyRuntimeGuard ensures the state before it builds the screen.
  if (auto state = LobbyState::Instance()) {
    state->Changed.Add(this, &ProductionLobbyUiInstaller::OnLobbyChanged);
    // Remembered so that OnDestroy unsubscribes from this same state, whatever Instance() returns
    // by then.
    subscribedState_ = state;
  }
  ZorLocalizationRuntime::LanguageChanged().Add(this, &ProductionLobbyUiInstaller::HandleLanguageChanged);
  languageSubscribed_ = true;
}

void ProductionLobbyUiInstaller::Update() {
  // A destroyed screen comes back the next frame, showing the current state.
  if (!productionCanvas && EnsureCanvasReady()) {
    // A new canvas shows its built-in wording and its windows are closed, so settings and lobby
    // state are written into it again.
    ApplySavedSettings();
    RefreshLobbyState();
  }
  const float now = engine::Time::unscaledTime();
  if (now >= nextConnectionRefresh) {
    // Limits the check to once a second. Unscaled time keeps it running when game time is slowed
    // or stopped.
    nextConnectionRefresh = now + 1.0f;
    RefreshConnectionState();
  }
}

// Takes the handlers off the lobby state, the language event and the squad controller. The state
// and the language event can outlive the scene and would otherwise go on calling a destroyed
// component.
void ProductionLobbyUiInstaller::OnDestroy() {
  if (auto* state = subscribedState_.get()) state->Changed.Remove(this, &ProductionLobbyUiInstaller::OnLobbyChanged);
  subscribedState_ = nullptr;
  if (languageSubscribed_) {
    ZorLocalizationRuntime::LanguageChanged().Remove(this, &ProductionLobbyUiInstaller::HandleLanguageChanged);
  }
  languageSubscribed_ = false;
  if (auto* controller = boundSquadController.get()) {
    controller->StatusChanged.Remove(this, &ProductionLobbyUiInstaller::HandleSquadStatus);
  }
  boundSquadController = nullptr;
}

}  // namespace Zor::Lobby
