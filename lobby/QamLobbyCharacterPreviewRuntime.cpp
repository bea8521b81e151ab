/*
 * Stages one soldier in a private 3D studio, films it into a texture and shows that texture on the
 * lobby screen. Each scene load runs the same cycle: DestroyPreview clears the last visit,
 * ApplyDelayed retries EnsurePreview until the screen exists, then Subscribe ties RefreshCharacter
 * to the lobby state. RefreshCharacter swaps the model and hands it to FrameCharacter, which sets
 * the pose and the camera; from then on Update only turns the body. The studio outlives scenes
 * while the image belongs to the screen, so the two are built and checked separately.
 */
#include "lobby/QamLobbyCharacterPreviewRuntime.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "backend/LobbyState.h"
#include "engine/core/Resources.h"
#include "engine/core/Singleton.h"
#include "engine/math/Bounds.h"
#include "engine/physics/Collider.h"
#include "engine/render/Light.h"
#include "engine/render/Renderer.h"
#include "engine/text/Format.h"
#include "engine/text/Text.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/RectTransform.h"
#include "hud/HudCanvasBuilder.h"

namespace Zor::Presentation {
namespace {

using Builder = Hud::HudCanvasBuilder;

constexpr std::string_view kSoldierPrefix = "soldier_";
const engine::Vector3 kStudioPosition{1000.0f, 1000.0f, 1000.0f};

bool InLobby() { return engine::EqualsIgnoreCase(engine::SceneManager::GetActiveScene().name(), "Lobby"); }

/// The union of the world bounds of every renderer under the object, inactive ones included; false without one.
bool RendererBounds(const engine::GameObject& object, engine::Bounds& out) {
  const auto renderers = object.GetComponentsInChildren<engine::Renderer>(true);
  if (renderers.empty()) return false;
  // The union starts from a real box; starting from a default one would pull the world's origin
  // into it, 1000 units away from the studio.
  out = renderers.front()->bounds();
  for (std::size_t i = 1; i < renderers.size(); ++i) out.Encapsulate(renderers[i]->bounds());
  return true;
}

void AddLight(engine::Transform* parent, std::string_view name, engine::LightType type, const engine::Color& color,
              float intensity, engine::LightShadows shadows, const engine::Vector3& localEuler,
              const engine::Vector3& localPosition, float range) {
  auto* object = engine::GameObject::Create(std::string(name), parent);
  object->transform()->SetLocalPosition(localPosition);
  object->transform()->SetLocalEulerAngles(localEuler);
  auto light = object->AddComponent<engine::Light>();
  light->SetType(type);
  light->SetColor(color);
  light->SetIntensity(intensity);
  light->SetShadows(shadows);
  // A range of 0 leaves the light's own default, which suits the directional lights, as they have
  // no reach.
  if (range > 0.0f) light->SetRange(range);
}

}  // namespace

void QamLobbyCharacterPreviewRuntime::Bootstrap() {
  if (!engine::Application::Current() || Instance()) return;
  engine::GameObject::Create(std::string(ObjectName))->AddComponent<QamLobbyCharacterPreviewRuntime>();
}

engine::Ref<QamLobbyCharacterPreviewRuntime> QamLobbyCharacterPreviewRuntime::Instance() {
  return engine::Singleton<QamLobbyCharacterPreviewRuntime>::Get();
}

void QamLobbyCharacterPreviewRuntime::Awake() {
  // A second copy loses the claim and leaves before subscribed_ is set, so its OnDestroy neither
  // removes the listener nor releases the service.
  if (!engine::Singleton<QamLobbyCharacterPreviewRuntime>::ClaimPersistent(this)) return;
  engine::SceneManager::sceneLoaded().Add(this, &QamLobbyCharacterPreviewRuntime::HandleSceneLoaded);
  subscribed_ = true;
  StartCoroutine(ApplyDelayed());
}

void QamLobbyCharacterPreviewRuntime::OnDestroy() {
  if (!subscribed_) return;
  engine::SceneManager::sceneLoaded().Remove(this, &QamLobbyCharacterPreviewRuntime::HandleSceneLoaded);
  Unsubscribe();
  subscribed_ = false;
  engine::Singleton<QamLobbyCharacterPreviewRuntime>::Release(this);
}

void QamLobbyCharacterPreviewRuntime::HandleSceneLoaded(engine::Scene, engine::LoadSceneMode) {
  // Runs for every scene, not only the lobby: the studio root survives scene loads and would
  // otherwise stay alive after the lobby is left.
  DestroyPreview();
  // One waiting routine per visit: a visit still waiting for its screen ends with the scene.
  StopAllCoroutines();
  StartCoroutine(ApplyDelayed());
}

engine::Routine QamLobbyCharacterPreviewRuntime::ApplyDelayed() {
  if (!InLobby()) co_return;
  // The last failed try returns without waiting, so 160 tries span 159 waits, about 7.95 s.
  for (int attempt = 0; !EnsurePreview(); ++attempt) {
    if (attempt + 1 >= MaxTries) co_return;
    co_await engine::WaitForSecondsRealtime(TryInterval);
  }
  Subscribe();
  // Changed reports only later changes, so the current selection is shown by a direct call.
  RefreshCharacter();
}

void QamLobbyCharacterPreviewRuntime::Subscribe() {
  // Dropping the old listener first keeps it at one, however often this is called.
  Unsubscribe();
  auto state = Lobby::LobbyState::Instance();
  if (!state) return;
  state->Changed.Add(this, &QamLobbyCharacterPreviewRuntime::RefreshCharacter);
  // Kept so that the listener is later removed from this very object, even if Instance() returns
  // another one by then.
  followedState_ = state;
}

void QamLobbyCharacterPreviewRuntime::Unsubscribe() {
  if (auto* state = followedState_.get()) state->Changed.Remove(this, &QamLobbyCharacterPreviewRuntime::RefreshCharacter);
  followedState_.reset();
}

int QamLobbyCharacterPreviewRuntime::SelectedCharacterIndex() {
  auto state = Lobby::LobbyState::Instance();
  const std::string id = state ? state->SelectedCharacterId() : std::string(Lobby::LobbyState::DefaultCharacterId);
  // The prefix matches in any case. "soldier_04" gives 4 and "soldier_99" is clamped to 6, while
  // "soldier_ab" has no number, counts as 0 and is clamped to 1.
  if (engine::IsBlank(id) || !engine::StartsWithIgnoreCase(id, kSoldierPrefix)) return 1;
  const int number = engine::ParseInt(std::string_view(id).substr(kSoldierPrefix.size())).value_or(0);
  return std::clamp(number, 1, 6);
}

bool QamLobbyCharacterPreviewRuntime::EnsurePreview() {
  engine::GameObject* safe = engine::GameObject::Find("SafeRoot");
  if (!safe || !safe->GetComponent<engine::RectTransform>()) return false;
  engine::GameObject* frame = engine::GameObject::Find("LobbyContentFrame");
  if (!previewRoot) {
    engine::GameObject* root = engine::GameObject::Create(std::string(RootName));
    root->transform()->SetPosition(kStudioPosition);
    engine::DontDestroyOnLoad(root);
    previewRoot = root;
    // Must come before BuildImage, which hands the render texture made here to the raw image.
    BuildCamera();
  }
  // If only the screen was rebuilt, the image alone is made anew and shows the texture of the
  // studio that still stands.
  if (!previewImage) BuildImage(safe->transform(), frame ? frame->transform() : nullptr);
  return true;
}

void QamLobbyCharacterPreviewRuntime::BuildCamera() {
  engine::Transform* root = previewRoot->transform();
  renderTexture = std::make_shared<engine::RenderTexture>(TextureWidth, TextureHeight, 24,
                                                          engine::RenderTextureFormat::ARGB32, std::string(TextureName));
  renderTexture->SetAntiAliasing(2);
  renderTexture->Create();

  auto* cameraObject = engine::GameObject::Create(std::string(CameraName), root);
  auto camera = cameraObject->AddComponent<engine::Camera>();
  camera->SetClearFlags(engine::CameraClearFlags::SolidColor);
  // Zero alpha leaves the texture transparent around the soldier, so the lobby background shows
  // through.
  camera->SetBackgroundColor(engine::Color(0.0f, 0.0f, 0.0f, 0.0f));
  // The mask has one bit per layer: 1 << 30 selects layer 30 alone. RefreshCharacter must put the
  // whole model on that layer or it is not drawn.
  camera->SetCullingMask(1 << PreviewLayer);
  camera->SetTargetTexture(renderTexture);
  camera->SetAspect(static_cast<float>(TextureWidth) / static_cast<float>(TextureHeight));
  camera->SetFieldOfView(FieldOfView);
  camera->SetNearClipPlane(0.05f);
  camera->SetFarClipPlane(100.0f);
  camera->SetAllowHDR(true);
  camera->SetAllowMSAA(true);
  previewCamera = camera.get();

  using T = engine::LightType;
  using S = engine::LightShadows;
  AddLight(root, "QAM_LobbyPreviewKey", T::Directional, {1.0f, 0.94f, 0.84f, 1.0f}, 0.85f, S::Soft, {28.0f, 155.0f, 0.0f},
           {}, 0.0f);
  AddLight(root, "QAM_LobbyPreviewRim", T::Directional, {0.62f, 0.72f, 1.0f, 1.0f}, 0.65f, S::None, {18.0f, -25.0f, 0.0f},
           {}, 0.0f);
  // Both point lights stand at positive z, the side FrameCharacter puts the camera on, so they
  // light what the camera sees.
  AddLight(root, "QAM_LobbyPreviewFill", T::Point, {1.0f, 0.82f, 0.68f, 1.0f}, 1.2f, S::None, {}, {1.2f, 1.4f, 3.2f},
           10.0f);
  AddLight(root, "QAM_LobbyPreviewFrontFill", T::Point, {0.72f, 0.82f, 1.0f, 1.0f}, 0.8f, S::None, {},
           {-1.4f, 0.45f, 2.4f}, 9.0f);
}

void QamLobbyCharacterPreviewRuntime::BuildImage(engine::Transform* safeRoot, engine::Transform* contentFrame) {
  engine::Transform* parent = contentFrame ? contentFrame : safeRoot;
  engine::Image* mask = Builder::CreateImage(parent, MaskName, engine::Color(0.0f, 0.0f, 0.0f, 0.0f), false);
  // Anchors are fractions of the parent. In a 1920 x 1080 parent the mask is 960 wide and about
  // 842 high, and the fitter below then makes the picture about 749 x 842.
  Builder::Stretch(mask->rectTransform(), {0.32f, 0.13f}, {0.82f, 0.91f});
  // Behind the panels: first under the safe root; in the content frame just above its first child, the background.
  if (contentFrame) {
    mask->transform()->SetSiblingIndex(1);
  } else {
    mask->transform()->SetAsFirstSibling();
  }
  maskPanel = mask;

  engine::RawImage* backdrop = Builder::CreateRawImage(mask->transform(), BackdropName, nullptr,
                                                       engine::Rect(0.38f, 0.0f, 0.45f, 1.0f),
                                                       engine::Color(0.58f, 0.6f, 0.64f, 1.0f), false);
  Builder::Stretch(backdrop->rectTransform(), {0.0f, 0.0f}, {1.0f, 1.0f});
  backdrop->SetEnabled(false);

  engine::RawImage* image = Builder::CreateRawImage(mask->transform(), ImageName, renderTexture,
                                                    engine::Rect(0.0f, 0.0f, 1.0f, 1.0f),
                                                    engine::Color(1.0f, 1.0f, 1.0f, 1.0f), false);
  Builder::Stretch(image->rectTransform(), {0.0f, 0.0f}, {1.0f, 1.0f});
  auto fitter = image->gameObject()->AddComponent<engine::AspectRatioFitter>();
  fitter->SetAspectMode(engine::AspectRatioFitter::AspectMode::FitInParent);
  // 960 / 1080, the shape of the render texture; if TextureWidth or TextureHeight changes, this
  // must follow or the soldier looks stretched.
  fitter->SetAspectRatio(0.8888889f);
  previewImage = image;
}

void QamLobbyCharacterPreviewRuntime::RefreshCharacter() {
  if (!InLobby() || !EnsurePreview()) return;
  const int index = SelectedCharacterIndex();
  // The state reports every change here, not just a new soldier, so an unchanged index must not
  // rebuild the model. The second condition lets a failed load be tried again on the next change,
  // with another warning.
  if (index == activeIndex && character) return;
  activeIndex = index;
  if (auto* old = character.get()) engine::Destroy(old);
  // Cleared at once, so that if the load below fails Update finds no soldier to turn.
  character.reset();

  const engine::TemplateRef model = engine::Resources::LoadTemplate(LobbyHeroPath);
  if (!model) {
    engine::Log::Warning(std::string(MissingModelWarning));
    return;
  }
  engine::GameObject* soldier = engine::Instantiate(model, previewRoot->transform());
  if (!soldier) return;
  soldier->SetName(fmt::format("{}{:02d}", CharacterPrefix, index));
  // A layer belongs to one object and is not inherited, so each node is set, inactive ones too.
  for (engine::Transform* node : soldier->GetComponentsInChildren<engine::Transform>(true)) {
    node->gameObject()->SetLayer(PreviewLayer);
  }
  for (engine::Collider* collider : soldier->GetComponentsInChildren<engine::Collider>(true)) collider->SetEnabled(false);
  for (engine::Renderer* renderer : soldier->GetComponentsInChildren<engine::Renderer>(true)) {
    renderer->SetShadowCastingMode(engine::ShadowCastingMode::On);
    renderer->SetReceiveShadows(true);
  }
  character = soldier;
  FrameCharacter();
}

void QamLobbyCharacterPreviewRuntime::FrameCharacter() {
  engine::GameObject* soldier = character.get();
  if (!soldier || !previewRoot) return;
  engine::Transform* body = soldier->transform();
  // Turned before measuring, because world bounds are aligned to the axes and change with the yaw.
  body->SetRotation(engine::Quaternion::Euler(0.0f, baseYaw, 0.0f));
  engine::Bounds bounds;
  if (!RendererBounds(*soldier, bounds)) return;
  const engine::Vector3 anchor = previewRoot->transform()->position();
  // Moves by the offset of the bounds' centre, since a model's origin need not be its middle. With
  // the centre 0.9 above the anchor, the body goes down by 0.9.
  body->SetPosition(body->position() + (anchor - bounds.center));
  if (!RendererBounds(*soldier, bounds)) return;
  // The lower limit keeps a flat or tiny model from bringing the camera right up to the anchor.
  const float width = std::max(0.25f, 2.0f * bounds.extents.x);
  const float height = std::max(0.25f, 2.0f * bounds.extents.y);
  // Along the world's -x, which the camera (looking along -z) sees as its right.
  body->SetPosition(body->position() + engine::Vector3(-0.08f * height, 0.0f, 0.0f));

  engine::Camera* camera = previewCamera.get();
  if (!camera) return;
  const float tanV = std::tan(camera->fieldOfView() * 0.5f * 3.14159265f / 180.0f);
  const float aspect = renderTexture ? std::max(0.1f, static_cast<float>(renderTexture->width()) /
                                                          static_cast<float>(renderTexture->height()))
                                     : std::max(0.1f, camera->aspect());
  const float tanH = tanV * aspect;
  // Takes the distance at which the tighter direction just fits, plus 15 %. For a body 1.8 high
  // and 0.6 wide, tanV is about 0.249 and tanH 0.222: height needs 3.61 and width 1.35, so the
  // camera stands 4.15 away.
  const float distance = 1.15f * std::max((width * 0.5f) / tanH, (height * 0.5f) / tanV);
  const engine::Vector3 lift(0.0f, 0.01f * height, 0.0f);
  camera->transform()->SetPosition(anchor + lift + engine::Vector3(0.0f, 0.0f, distance));
  // Aiming at a point raised by the same lift keeps the view level.
  camera->transform()->LookAt(anchor + lift);
}

void QamLobbyCharacterPreviewRuntime::Update() {
  engine::GameObject* soldier = character.get();
  if (!soldier || !InLobby()) return;
  // Computed from the clock rather than added up per frame, so it cannot drift and does not depend
  // on the frame rate; unscaled time keeps it going when game time is paused. The yaw swings
  // between 167.2 and 172.8 degrees, one round taking about 16.5 s.
  const float yaw = baseYaw + 2.8f * std::sin(0.38f * engine::Time::unscaledTime());
  soldier->transform()->SetRotation(engine::Quaternion::Euler(0.0f, yaw, 0.0f));
}

void QamLobbyCharacterPreviewRuntime::DestroyPreview() {
  // First, so that no state change can call RefreshCharacter and rebuild what is being taken down.
  Unsubscribe();
  if (auto* image = previewImage.get()) engine::Destroy(image->gameObject());
  if (auto* mask = maskPanel.get()) engine::Destroy(mask->gameObject());
  previewImage.reset();
  maskPanel.reset();
  // The soldier is a child of the studio root and goes with it; only the reference is cleared
  // here.
  character.reset();
  // Outside 1..6, so the next refresh cannot take any soldier for the one already shown.
  activeIndex = -1;
  if (auto* root = previewRoot.get()) engine::Destroy(root);
  previewRoot.reset();
  previewCamera.reset();
  // Frees the texture's memory now, even if something else still shares the pointer.
  if (renderTexture) renderTexture->Release();
  renderTexture.reset();
}

}  // namespace Zor::Presentation
