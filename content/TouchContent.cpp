#include "content/TouchContent.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content/ModelParts.h"
#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/physics/PrimitiveType.h"
#include "engine/render/RenderPrimitives.h"
#include "engine/render/Texture2D.h"

namespace Zor::Content {

namespace {

struct P {
  float x, y;
};

float Length(P a) { return std::sqrt(a.x * a.x + a.y * a.y); }

/// Distance from p to the segment a-b.
float Segment(P p, P a, P b) {
  const P ab{b.x - a.x, b.y - a.y}, ap{p.x - a.x, p.y - a.y};
  const float len2 = ab.x * ab.x + ab.y * ab.y;
  const float t = len2 > 0.0f ? std::clamp((ap.x * ab.x + ap.y * ab.y) / len2, 0.0f, 1.0f) : 0.0f;
  return Length({ap.x - ab.x * t, ap.y - ab.y * t});
}

/// Distance outside a stroke of width w along the segment a-b (negative inside).
float Stroke(P p, P a, P b, float w) { return Segment(p, a, b) - w * 0.5f; }
/// Distance outside a ring of radius r and width w round the cell's centre.
float Ring(P p, float r, float w) { return std::fabs(Length({p.x - 0.5f, p.y - 0.5f}) - r) - w * 0.5f; }
/// Distance outside a disc of radius r round the cell's centre.
float Disc(P p, float r) { return Length({p.x - 0.5f, p.y - 0.5f}) - r; }

/// The signed distance of icon `cell` at p (cell units, 0..1 each way).
float Icon(int cell, P p) {
  constexpr float w = 0.065f;
  switch (cell) {
    case 0:  // FIRE: a crosshair with an open centre
      return std::min({Ring(p, 0.3f, w), Stroke(p, {0.5f, 0.72f}, {0.5f, 0.92f}, w),
                       Stroke(p, {0.5f, 0.08f}, {0.5f, 0.28f}, w), Stroke(p, {0.72f, 0.5f}, {0.92f, 0.5f}, w),
                       Stroke(p, {0.08f, 0.5f}, {0.28f, 0.5f}, w)});
    case 1:  // AIM: a scope
      return std::min({Ring(p, 0.32f, w), Ring(p, 0.14f, w * 0.8f), Disc(p, 0.035f)});
    case 2:  // JUMP: an arrow up
      return std::min({Stroke(p, {0.26f, 0.52f}, {0.5f, 0.78f}, w * 1.4f),
                       Stroke(p, {0.5f, 0.78f}, {0.74f, 0.52f}, w * 1.4f),
                       Stroke(p, {0.5f, 0.74f}, {0.5f, 0.2f}, w * 1.4f)});
    case 3: {  // RELOAD: an open circle ending in an arrowhead
      constexpr float kGapFrom = 0.35f, kGapTo = 1.45f, kRadius = 0.28f;
      const float angle = std::atan2(p.y - 0.5f, p.x - 0.5f);
      const float arc = angle > kGapFrom && angle < kGapTo ? 1.0f : Ring(p, kRadius, w * 1.2f);
      // The arc runs anticlockwise and ends at kGapFrom: the head points along the tangent there.
      const P end{0.5f + kRadius * std::cos(kGapFrom), 0.5f + kRadius * std::sin(kGapFrom)};
      const P d{-std::sin(kGapFrom), std::cos(kGapFrom)};
      const P n{d.y, -d.x};
      const P tip{end.x + d.x * 0.07f, end.y + d.y * 0.07f};
      const P back{tip.x - d.x * 0.15f, tip.y - d.y * 0.15f};
      return std::min({arc, Stroke(p, tip, {back.x + n.x * 0.09f, back.y + n.y * 0.09f}, w * 1.1f),
                       Stroke(p, tip, {back.x - n.x * 0.09f, back.y - n.y * 0.09f}, w * 1.1f)});
    }
    case 4:  // HEAL: a cross
      return std::min(Stroke(p, {0.5f, 0.22f}, {0.5f, 0.78f}, 0.17f), Stroke(p, {0.22f, 0.5f}, {0.78f, 0.5f}, 0.17f));
    case 5:  // USE: an arrow into an open box (take, open, enter)
      return std::min({Stroke(p, {0.2f, 0.52f}, {0.2f, 0.18f}, w), Stroke(p, {0.2f, 0.18f}, {0.8f, 0.18f}, w),
                       Stroke(p, {0.8f, 0.18f}, {0.8f, 0.52f}, w), Stroke(p, {0.5f, 0.86f}, {0.5f, 0.32f}, w),
                       Stroke(p, {0.5f, 0.32f}, {0.36f, 0.46f}, w), Stroke(p, {0.5f, 0.32f}, {0.64f, 0.46f}, w)});
    case 6:  // SWAP: two opposite arrows
      return std::min({Stroke(p, {0.2f, 0.64f}, {0.8f, 0.64f}, w), Stroke(p, {0.8f, 0.64f}, {0.68f, 0.76f}, w),
                       Stroke(p, {0.8f, 0.64f}, {0.68f, 0.52f}, w), Stroke(p, {0.8f, 0.36f}, {0.2f, 0.36f}, w),
                       Stroke(p, {0.2f, 0.36f}, {0.32f, 0.48f}, w), Stroke(p, {0.2f, 0.36f}, {0.32f, 0.24f}, w)});
    case 7:  // SPRINT: a double chevron
    default:
      return std::min({Stroke(p, {0.24f, 0.76f}, {0.48f, 0.5f}, w * 1.3f),
                       Stroke(p, {0.48f, 0.5f}, {0.24f, 0.24f}, w * 1.3f),
                       Stroke(p, {0.52f, 0.76f}, {0.76f, 0.5f}, w * 1.3f),
                       Stroke(p, {0.76f, 0.5f}, {0.52f, 0.24f}, w * 1.3f)});
  }
}

/// Coverage of a shape from its signed distance (in units of `size` pixels), smoothed over one pixel.
float Cover(float distance, float size) { return std::clamp(0.5f - distance * size, 0.0f, 1.0f); }

std::shared_ptr<engine::Texture2D> BuildActionAtlas() {
  constexpr int kCell = 128;
  auto texture = std::make_shared<engine::Texture2D>(4 * kCell, 2 * kCell, engine::TextureFormat::RGBA32, false,
                                                     "qam_action_icons_3d");
  std::vector<engine::Color> pixels(static_cast<std::size_t>(4 * kCell * 2 * kCell));
  for (int y = 0; y < 2 * kCell; ++y) {
    for (int x = 0; x < 4 * kCell; ++x) {
      const int cell = (y >= kCell ? 0 : 4) + x / kCell;  // rows from the bottom: the upper row holds cells 0..3
      const P p{(static_cast<float>(x % kCell) + 0.5f) / kCell, (static_cast<float>(y % kCell) + 0.5f) / kCell};
      const float a = Cover(Icon(cell, p), static_cast<float>(kCell));
      pixels[static_cast<std::size_t>(y) * 4 * kCell + x] = engine::Color(1.0f, 1.0f, 1.0f, a);
    }
  }
  texture->SetPixels(pixels);
  texture->SetWrapMode(engine::TextureWrapMode::Clamp);
  texture->Apply(false);
  return texture;
}

std::shared_ptr<engine::Texture2D> BuildJoystick() {
  constexpr int kSize = 256;
  auto texture =
      std::make_shared<engine::Texture2D>(kSize, kSize, engine::TextureFormat::RGBA32, false, "mobile_joystick");
  std::vector<engine::Color> pixels(static_cast<std::size_t>(kSize * kSize));
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const P p{(static_cast<float>(x) + 0.5f) / kSize, (static_cast<float>(y) + 0.5f) / kSize};
      const float rim = Cover(Ring(p, 0.455f, 0.05f), kSize);
      // The faint disc leaves the middle clear, so the knob's square (the middle 40 %) shows the knob alone.
      const float disc = std::min(Cover(Disc(p, 0.48f), kSize), Cover(-Disc(p, 0.29f), kSize)) * 0.22f;
      const float knob = Cover(Disc(p, 0.18f), kSize) * 0.95f;
      const float a = std::max({rim * 0.9f, disc, knob});
      const float shade = knob > 0.0f ? 1.0f : 0.82f;
      pixels[static_cast<std::size_t>(y) * kSize + x] = engine::Color(shade, shade, shade, a);
    }
  }
  texture->SetPixels(pixels);
  texture->SetWrapMode(engine::TextureWrapMode::Clamp);
  texture->Apply(false);
  return texture;
}


engine::GameObject* BuildFrag() {
  engine::GameObject* root = engine::GameObject::Create("Frag_West");
  AddPart(root, "Body", engine::PrimitiveType::Sphere, {0, 0, 0}, {0.6f, 0.75f, 0.6f});
  AddPart(root, "Fuze", engine::PrimitiveType::Cylinder, {0, 0.42f, 0}, {0.22f, 0.1f, 0.22f});
  AddPart(root, "Lever", engine::PrimitiveType::Cube, {0.14f, 0.2f, 0}, {0.06f, 0.45f, 0.12f});
  return root;
}

engine::GameObject* BuildCanister(const char* name, float height) {
  engine::GameObject* root = engine::GameObject::Create(name);
  AddPart(root, "Body", engine::PrimitiveType::Cylinder, {0, 0, 0}, {0.45f, height * 0.5f, 0.45f});
  AddPart(root, "Cap", engine::PrimitiveType::Cylinder, {0, height * 0.55f, 0}, {0.3f, 0.06f, 0.3f});
  AddPart(root, "Lever", engine::PrimitiveType::Cube, {0.25f, height * 0.3f, 0}, {0.05f, height * 0.5f, 0.1f});
  return root;
}

}  // namespace

void RegisterTouchContent() {
  engine::Resources::RegisterAsset(std::string(kJoystickTexturePath), [] { return BuildJoystick(); });
  engine::Resources::RegisterAsset(std::string(kActionIconAtlasPath), [] { return BuildActionAtlas(); });
  engine::Resources::RegisterTemplate(std::string(kFragModelPath), [] { return BuildFrag(); });
  engine::Resources::RegisterTemplate(std::string(kSmokeModelPath), [] { return BuildCanister("Smoke_West", 1.1f); });
  engine::Resources::RegisterTemplate(std::string(kFlashbangModelPath),
                                      [] { return BuildCanister("Flashbang_West", 0.9f); });
}

}  // namespace Zor::Content
