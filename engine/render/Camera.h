#pragma once
// engine::Camera: a view into the scene. Headless it holds its settings, counts renders and maps between world,
// viewport and screen space. Screen space is in pixels of engine::Screen (or of the target texture when set), origin
// at the bottom-left; viewport space is normalised over the camera's rect; the z of either is the distance in front
// of the camera along its forward axis.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Ray.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector3.h"

namespace engine {

class RenderTexture;

/// What a camera clears before it draws.
enum class CameraClearFlags {
  Skybox = 1,      ///< the sky box (the background colour without one)
  SolidColor = 2,  ///< the background colour
  Depth = 3,       ///< depth only, keeping colour
  Nothing = 4      ///< nothing
};

/// What a camera is used for.
enum class CameraType {
  Game = 1,        ///< an ordinary scene camera
  SceneView = 2,   ///< a tool view
  Preview = 4,     ///< a preview (e.g. of a character in a menu)
  Reflection = 16  ///< renders reflections
};

class Camera : public Behaviour {
  ZOR_COMPONENT(Camera)

 public:
  /// The first enabled camera on an active object tagged "MainCamera" (creation order), else nullptr.
  static Camera* main();
  /// Enabled cameras on active objects, in creation order; with `includeInactive`, every live camera.
  static std::vector<Camera*> allCameras(bool includeInactive = false);
  /// The number of enabled cameras on active objects.
  static int allCamerasCount();

  /// Vertical field of view in degrees (60 by default), clamped to [0.00001, 179].
  float fieldOfView() const { return fieldOfView_; }
  void SetFieldOfView(float degrees);
  bool orthographic() const { return orthographic_; }
  void SetOrthographic(bool v) { orthographic_ = v; }
  /// Half the vertical size of the view in world units when orthographic (5 by default).
  float orthographicSize() const { return orthographicSize_; }
  void SetOrthographicSize(float size) { orthographicSize_ = size; }
  /// Near clip distance (0.3 by default; at least 0.01 when perspective).
  float nearClipPlane() const { return nearClipPlane_; }
  void SetNearClipPlane(float d) { nearClipPlane_ = d; }
  /// Far clip distance (1000 by default).
  float farClipPlane() const { return farClipPlane_; }
  void SetFarClipPlane(float d) { farClipPlane_ = d; }
  CameraClearFlags clearFlags() const { return clearFlags_; }
  void SetClearFlags(CameraClearFlags f) { clearFlags_ = f; }
  const Color& backgroundColor() const { return backgroundColor_; }
  void SetBackgroundColor(const Color& c) { backgroundColor_ = c; }
  /// The normalised viewport rect (0, 0, 1, 1 by default); each edge is clamped to [0, 1].
  const Rect& rect() const { return rect_; }
  void SetRect(const Rect& r);
  /// The viewport in pixels of the render target.
  Rect pixelRect() const;
  int pixelWidth() const;
  int pixelHeight() const;
  /// Width over height: set explicitly, else of the pixel rect.
  float aspect() const;
  void SetAspect(float aspect) { aspect_ = aspect; }
  /// Goes back to the pixel rect's aspect.
  void ResetAspect() { aspect_ = 0.0f; }
  /// Draw order among cameras; lower draws first (0 by default).
  float depth() const { return depth_; }
  void SetDepth(float d) { depth_ = d; }
  /// Layers drawn, a bit per layer (every layer by default).
  int cullingMask() const { return cullingMask_; }
  void SetCullingMask(int mask) { cullingMask_ = mask; }
  /// Where the camera renders: a render texture, or the screen when null.
  const std::shared_ptr<RenderTexture>& targetTexture() const { return targetTexture_; }
  void SetTargetTexture(std::shared_ptr<RenderTexture> texture) { targetTexture_ = std::move(texture); }
  bool allowHDR() const { return allowHDR_; }
  void SetAllowHDR(bool v) { allowHDR_ = v; }
  bool allowMSAA() const { return allowMSAA_; }
  void SetAllowMSAA(bool v) { allowMSAA_ = v; }
  bool allowDynamicResolution() const { return allowDynamicResolution_; }
  void SetAllowDynamicResolution(bool v) { allowDynamicResolution_ = v; }
  CameraType cameraType() const { return cameraType_; }
  void SetCameraType(CameraType t) { cameraType_ = t; }

  /// Renders the camera once now (headless: counts it, and the render into the target texture).
  void Render();
  /// How many times Render ran.
  int renderCount() const { return renderCount_; }

  /// World point to screen pixels; z is the distance in front of the camera.
  Vector3 WorldToScreenPoint(const Vector3& position) const;
  /// World point to the normalised viewport; z is the distance in front of the camera.
  Vector3 WorldToViewportPoint(const Vector3& position) const;
  /// Screen pixels (z: distance in front of the camera) to a world point.
  Vector3 ScreenToWorldPoint(const Vector3& position) const;
  /// Viewport point (z: distance in front of the camera) to a world point.
  Vector3 ViewportToWorldPoint(const Vector3& position) const;
  Vector3 ScreenToViewportPoint(const Vector3& position) const;
  Vector3 ViewportToScreenPoint(const Vector3& position) const;
  /// The ray from the near plane through a screen point (z ignored).
  Ray ScreenPointToRay(const Vector3& position) const;
  /// The ray from the near plane through a viewport point (z ignored).
  Ray ViewportPointToRay(const Vector3& position) const;

  /// World to camera space (camera space looks down -z, as the projection expects).
  Matrix4x4 worldToCameraMatrix() const;
  /// The projection for the current settings.
  Matrix4x4 projectionMatrix() const;

  ZOR_FIELDS(fieldOfView_, orthographic_, orthographicSize_, nearClipPlane_, farClipPlane_, clearFlags_,
             backgroundColor_, rect_, aspect_, depth_, cullingMask_, targetTexture_, allowHDR_, allowMSAA_,
             allowDynamicResolution_, cameraType_)

 private:
  float targetWidth() const;
  float targetHeight() const;
  /// The point in camera-local space (x right, y up, z forward), ignoring scale.
  Vector3 ToLocal(const Vector3& world) const;
  Vector3 FromLocal(const Vector3& local) const;

  float fieldOfView_ = 60.0f;
  bool orthographic_ = false;
  float orthographicSize_ = 5.0f;
  float nearClipPlane_ = 0.3f;
  float farClipPlane_ = 1000.0f;
  CameraClearFlags clearFlags_ = CameraClearFlags::Skybox;
  Color backgroundColor_{0.19215687f, 0.3019608f, 0.4745098f, 0.0f};
  Rect rect_{0.0f, 0.0f, 1.0f, 1.0f};
  float aspect_ = 0.0f;  // 0: from the pixel rect
  float depth_ = 0.0f;
  int cullingMask_ = -1;
  std::shared_ptr<RenderTexture> targetTexture_;
  bool allowHDR_ = true;
  bool allowMSAA_ = true;
  bool allowDynamicResolution_ = false;
  CameraType cameraType_ = CameraType::Game;
  int renderCount_ = 0;
};

}  // namespace engine
