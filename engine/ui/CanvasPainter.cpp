/*
 * Paints the screen-space overlay canvases into an image in memory, on the CPU. Paint() picks and
 * sorts the canvases, brings the layout up to date and hands each active graphic to a Context,
 * which breaks images, raw images and text into parallelograms. FillQuad() finds the pixels of
 * each one and blends the shaded colour over what is already there, so the order of calls is the
 * order of layers. The Context lives for one Paint() call and keeps the texture pixels it has
 * read, so graphics that share a texture share one copy.
 */
#include "engine/ui/CanvasPainter.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/FontFace.h"
#include "engine/ui/Image.h"
#include "engine/ui/Outline.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Shadow.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"

namespace engine {
namespace {

// Half a step of an 8-bit channel; graphics fainter than this are skipped.
constexpr float kInvisibleAlpha = 0.5f / 255.0f;

struct Vec2 {
  float x = 0.0f;
  float y = 0.0f;
};

// Readable pixels of the textures met in one capture.
struct TexturePixels {
  int width = 0;
  int height = 0;
  TextureWrapMode wrap = TextureWrapMode::Repeat;
  bool point = false;
  std::vector<Color> pixels;
};

// Maps an index outside the texture to a texel inside it. For size 4, index -1 gives 0 with Clamp,
// MirrorOnce and Mirror but 3 with Repeat; index 5 gives 3 with Clamp and MirrorOnce, 2 with
// Mirror and 1 with Repeat.
int WrapIndex(int v, int size, TextureWrapMode mode) {
  if (size <= 0) return 0;
  switch (mode) {
    case TextureWrapMode::Clamp:
      return std::clamp(v, 0, size - 1);
    case TextureWrapMode::Mirror: {
      const int period = 2 * size;
      int m = v % period;
      // The remainder of a negative number is negative or zero in C++, so it is lifted into the
      // period.
      if (m < 0) m += period;
      return m < size ? m : period - 1 - m;
    }
    case TextureWrapMode::MirrorOnce: {
      const int m = v < 0 ? -v - 1 : v;
      return std::clamp(m, 0, size - 1);
    }
    case TextureWrapMode::Repeat:
    default: {
      int m = v % size;
      return m < 0 ? m + size : m;
    }
  }
}

// Needs a texture with at least one pixel and a full pixel array, which Pixels() checks before it
// hands one out.
Color Texel(const TexturePixels& t, int x, int y) {
  return t.pixels[static_cast<std::size_t>(WrapIndex(y, t.height, t.wrap)) * static_cast<std::size_t>(t.width) +
                  static_cast<std::size_t>(WrapIndex(x, t.width, t.wrap))];
}

Color Sample(const TexturePixels& t, float u, float v) {
  const float fx = u * static_cast<float>(t.width);
  const float fy = v * static_cast<float>(t.height);
  if (t.point) return Texel(t, static_cast<int>(std::floor(fx)), static_cast<int>(std::floor(fy)));
  // Texel centres lie at half units, hence the shift. With width 4, u = 0.5 gives fx = 2 and x =
  // 1.5, an even mix of texels 1 and 2.
  const float x = fx - 0.5f, y = fy - 0.5f;
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const float ax = x - static_cast<float>(x0), ay = y - static_cast<float>(y0);
  const Color c00 = Texel(t, x0, y0), c10 = Texel(t, x0 + 1, y0);
  const Color c01 = Texel(t, x0, y0 + 1), c11 = Texel(t, x0 + 1, y0 + 1);
  auto mix = [](const Color& a, const Color& b, float k) {
    return Color(a.r + (b.r - a.r) * k, a.g + (b.g - a.g) * k, a.b + (b.b - a.b) * k, a.a + (b.a - a.a) * k);
  };
  return mix(mix(c00, c10, ax), mix(c01, c11, ax), ay);
}

// Puts src over dst, with src colours not yet multiplied by alpha. White at alpha 0.5 over opaque
// black gives grey 0.5 and alpha 0.5 + 1 x 0.5 = 1.
void Blend(Color32& dst, const Color& src) {
  const float a = std::clamp(src.a, 0.0f, 1.0f);
  if (a <= 0.0f) return;
  const Color d = dst.ToColor();
  const float outA = a + d.a * (1.0f - a);
  dst = Color32::FromColor(Color(src.r * a + d.r * (1.0f - a), src.g * a + d.g * (1.0f - a),
                                 src.b * a + d.b * (1.0f - a), outA));
}

// Fills the parallelogram origin + s * ex + t * ey (s, t in [0, 1)) with shade(s, t).
template <class Shade>
void FillQuad(DecodedImage& image, Vec2 origin, Vec2 ex, Vec2 ey, Shade&& shade) {
  const float det = ex.x * ey.y - ex.y * ey.x;
  // The determinant is the signed area of the quad. A collapsed quad covers nothing and would make
  // the divisions below blow up; a negative area is fine, so mirrored quads are filled too.
  if (std::fabs(det) < 1e-9f) return;
  const float xs[4] = {origin.x, origin.x + ex.x, origin.x + ey.x, origin.x + ex.x + ey.x};
  const float ys[4] = {origin.y, origin.y + ex.y, origin.y + ey.y, origin.y + ex.y + ey.y};
  // The bounding box of the four corners is cut to the image, so a quad wholly outside leaves the
  // loops empty and no write can miss the pixel array.
  const int x0 = std::max(0, static_cast<int>(std::floor(*std::min_element(xs, xs + 4))));
  const int x1 = std::min(image.width - 1, static_cast<int>(std::ceil(*std::max_element(xs, xs + 4))));
  const int y0 = std::max(0, static_cast<int>(std::floor(*std::min_element(ys, ys + 4))));
  const int y1 = std::min(image.height - 1, static_cast<int>(std::ceil(*std::max_element(ys, ys + 4))));
  for (int y = y0; y <= y1; ++y) {
    const float dy = static_cast<float>(y) + 0.5f - origin.y;
    for (int x = x0; x <= x1; ++x) {
      const float dx = static_cast<float>(x) + 0.5f - origin.x;
      // Solves (dx, dy) = s * ex + t * ey for the pixel centre by Cramer's rule. With ex = (10,
      // 0), ey = (0, 20) and an offset of (2.5, 5), det is 200 and both s and t are 50 / 200 =
      // 0.25.
      const float s = (dx * ey.y - dy * ey.x) / det;
      const float t = (ex.x * dy - ex.y * dx) / det;
      // The far edges are left out so that a pixel centre on the edge shared by two quads is
      // painted by one of them; painted twice, a translucent seam would show.
      if (s < 0.0f || s >= 1.0f || t < 0.0f || t >= 1.0f) continue;
      const Color c = shade(s, t);
      if (c.a <= 0.0f) continue;
      Blend(image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                         static_cast<std::size_t>(x)],
            c);
    }
  }
}

class Context {
 public:
  Context(DecodedImage& image, float scale) : image_(image), scale_(scale) {}

  // Graphics of other kinds draw nothing.
  void DrawGraphic(Graphic& g) {
    if (auto* text = dynamic_cast<Text*>(&g)) {
      DrawText(*text);
    } else if (auto* img = dynamic_cast<Image*>(&g)) {
      DrawImage(*img);
    } else if (auto* raw = dynamic_cast<RawImage*>(&g)) {
      DrawRaw(*raw);
    }
  }

 private:
  // Local rectangle space of `t` to capture pixels.
  Vec2 ToCapture(const Matrix4x4& m, float x, float y) const {
    // World units of an overlay canvas are screen pixels, so only the capture scale is left to
    // apply. y is not flipped: row 0 of the image is at world y = 0.
    const Vector3 w = m.MultiplyPoint3x4(Vector3(x, y, 0.0f));
    return {w.x * scale_, w.y * scale_};
  }

  void FillLocal(const Matrix4x4& m, const Rect& local, const Rect& uv, const TexturePixels* tex, const Color& tint) {
    // Three transformed corners are enough to carry rotation, scale and skew; the fourth follows
    // from them in FillQuad().
    const Vec2 o = ToCapture(m, local.x, local.y);
    const Vec2 xEnd = ToCapture(m, local.x + local.width, local.y);
    const Vec2 yEnd = ToCapture(m, local.x, local.y + local.height);
    const Vec2 ex{xEnd.x - o.x, xEnd.y - o.y}, ey{yEnd.x - o.x, yEnd.y - o.y};
    if (!tex) {
      FillQuad(image_, o, ex, ey, [&](float, float) { return tint; });
      return;
    }
    FillQuad(image_, o, ex, ey, [&](float s, float t) {
      const Color c = Sample(*tex, uv.x + s * uv.width, uv.y + t * uv.height);
      return Color(c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a);
    });
  }

  // Returns null for a texture that is not a readable, non-empty Texture2D. The pointer stays
  // valid while further textures are added, because std::map does not move its elements.
  const TexturePixels* Pixels(const std::shared_ptr<Texture>& texture) {
    auto* t2d = dynamic_cast<Texture2D*>(texture.get());
    if (!t2d || !t2d->isReadable() || t2d->width() <= 0 || t2d->height() <= 0) return nullptr;
    auto it = textures_.find(t2d);
    if (it == textures_.end()) {
      TexturePixels p;
      p.width = t2d->width();
      p.height = t2d->height();
      p.wrap = t2d->wrapMode();
      p.point = t2d->filterMode() == FilterMode::Point;
      p.pixels = t2d->GetPixels();
      if (p.pixels.size() != static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height)) return nullptr;
      it = textures_.emplace(t2d, std::move(p)).first;
    }
    return &it->second;
  }

  void DrawImage(Image& img) {
    const Color tint = img.drawnColor();
    if (tint.a < kInvisibleAlpha) return;
    RectTransform* rt = img.rectTransform();
    if (!rt) return;
    const Matrix4x4 m = img.transform()->localToWorldMatrix();
    const auto& sprite = img.sprite();
    const TexturePixels* tex = sprite ? Pixels(sprite->texture()) : nullptr;
    // Without a sprite or readable pixels the image still shows, as a plain rectangle in its tint.
    if (!sprite || !tex) {
      FillLocal(m, rt->rect(), Rect(0, 0, 1, 1), nullptr, tint);
      return;
    }
    const Rect sr = sprite->rect();
    const float tw = static_cast<float>(tex->width), th = static_cast<float>(tex->height);
    const Image::SliceLayout layout = img.ComputeSlices();
    if (!layout.sliced) {
      // Texture coordinates are the sprite's part of its texture: a sprite at x = 32 in a texture
      // 128 wide starts at u = 0.25.
      FillLocal(m, layout.outer, Rect(sr.x / tw, sr.y / th, sr.width / tw, sr.height / th), tex, tint);
      return;
    }
    const Vector4 b = sprite->border();
    const float xs[4] = {layout.outer.xMin(), layout.inner.xMin(), layout.inner.xMax(), layout.outer.xMax()};
    const float ys[4] = {layout.outer.yMin(), layout.inner.yMin(), layout.inner.yMax(), layout.outer.yMax()};
    // Borders are in texture pixels, with x left, y bottom, z right and w top. A sprite 32 wide at
    // x = 0 in a texture 64 wide, with side borders of 8, is cut at 0, 0.125, 0.375 and 0.5.
    const float us[4] = {sr.x / tw, (sr.x + b.x) / tw, (sr.xMax() - b.z) / tw, sr.xMax() / tw};
    const float vs[4] = {sr.y / th, (sr.y + b.y) / th, (sr.yMax() - b.w) / th, sr.yMax() / th};
    for (int j = 0; j < 3; ++j) {
      for (int i = 0; i < 3; ++i) {
        const Rect local = Rect::MinMaxRect(xs[i], ys[j], xs[i + 1], ys[j + 1]);
        // Borders of zero, or a centre squeezed away, leave cells with no area.
        if (local.width <= 0.0f || local.height <= 0.0f) continue;
        FillLocal(m, local, Rect::MinMaxRect(us[i], vs[j], us[i + 1], vs[j + 1]), tex, tint);
      }
    }
  }

  void DrawRaw(RawImage& raw) {
    Color tint = raw.drawnColor();
    if (tint.a < kInvisibleAlpha) return;
    RectTransform* rt = raw.rectTransform();
    if (!rt) return;
    if (auto* target = dynamic_cast<RenderTexture*>(raw.texture().get())) {
      // Headless, cameras rasterise no scene: a render texture holds what its camera clears to, or nothing.
      const Color* clear = ClearColour(*target);
      if (!clear) return;
      tint = Color(clear->r * tint.r, clear->g * tint.g, clear->b * tint.b, clear->a * tint.a);
      if (tint.a < kInvisibleAlpha) return;
      FillLocal(raw.transform()->localToWorldMatrix(), rt->rect(), raw.uvRect(), nullptr, tint);
      return;
    }
    // Pixels() gives null for a missing or unreadable texture, and the rectangle is then filled
    // with the tint alone.
    FillLocal(raw.transform()->localToWorldMatrix(), rt->rect(), raw.uvRect(), Pixels(raw.texture()), tint);
  }

  /// The background colour of the last enabled camera on an active object that renders into `target` and clears to
  /// its colour (solid colour or sky box), or null.
  static const Color* ClearColour(const RenderTexture& target) {
    const Color* colour = nullptr;
    for (Camera* camera : Camera::allCameras()) {
      if (camera->targetTexture().get() != &target) continue;
      const CameraClearFlags flags = camera->clearFlags();
      // Each matching camera overwrites the result, with null too, so the last one in the list
      // decides.
      colour = flags == CameraClearFlags::SolidColor || flags == CameraClearFlags::Skybox ? &camera->backgroundColor()
                                                                                           : nullptr;
    }
    return colour;
  }

  // One pass of the text's glyphs, moved by `offset` (local units), in `color`.
  void DrawGlyphs(Text& text, const std::vector<std::shared_ptr<FontFace>>& chain, const Matrix4x4& m,
                  float pixelsPerUnit, const Vector2& offset, const Color& color) {
    FontFace& face = *chain.front();
    const auto lines = text.visibleLines();
    const float size = static_cast<float>(text.appliedFontSize());
    // Glyphs are rasterised at their size in the capture, and their measures are divided by
    // pixelsPerUnit again, because lines and pen are laid out in local units.
    const float em = size * pixelsPerUnit;
    if (lines.empty() || em <= 0.0f) return;
    const float lineHeight = text.appliedLineHeight();
    const Rect r = text.rectTransform()->rect();
    const float ascent = face.Ascent(em) / pixelsPerUnit;
    const float descent = face.Descent(em) / pixelsPerUnit;
    const float total = lineHeight * static_cast<float>(lines.size());
    // Relies on the alignment values running row by row in threes: 5 gives column 2 and row 1, the
    // middle right.
    const int anchor = static_cast<int>(text.alignment());
    const int column = anchor % 3;  // 0 left, 1 centre, 2 right
    const int row = anchor / 3;     // 0 upper, 1 middle, 2 lower
    float top = r.yMax();
    if (row == 1) top = r.y + r.height * 0.5f + total * 0.5f;
    if (row == 2) top = r.yMin() + total;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // A copy, so that trailing spaces can be dropped; they would shift centred and right-aligned
      // lines to the left.
      std::u32string line = lines[i];
      while (!line.empty() && line.back() == U' ') line.pop_back();
      float width = 0.0f;
      // Each code point is drawn by the first face of the chain that has it; kerning only within one face.
      std::vector<FontFace*> faces(line.size());
      for (std::size_t k = 0; k < line.size(); ++k) faces[k] = FontFace::ForFallback(chain, line[k]);
      auto kerning = [&](std::size_t k) {
        // Reads the next code point, so callers must check that k + 1 is inside the line.
        return faces[k] == faces[k + 1] ? faces[k]->Kerning(line[k], line[k + 1], em) : 0.0f;
      };
      for (std::size_t k = 0; k < line.size(); ++k) {
        // This sum has to match the pen steps of the drawing loop below, or centred and
        // right-aligned lines would drift.
        width += faces[k]->GetGlyph(line[k], em).advance;
        if (k + 1 < line.size()) width += kerning(k);
      }
      width /= pixelsPerUnit;
      float pen = r.xMin();
      if (column == 1) pen = r.x + r.width * 0.5f - width * 0.5f;
      if (column == 2) pen = r.xMax() - width;
      const float lineTop = top - lineHeight * static_cast<float>(i);
      // The spare line height is split evenly above and below. Descent counts as negative: with a
      // line height of 24, ascent 15 and descent -5, the spare is 4 and the baseline lies 2 + 15 =
      // 17 below the line's top.
      const float baseline = lineTop - (lineHeight - (ascent - descent)) * 0.5f - ascent;
      for (std::size_t k = 0; k < line.size(); ++k) {
        const FontFace::Glyph& glyph = faces[k]->GetGlyph(line[k], em);
        if (glyph.width > 0 && glyph.height > 0) {
          const float gx = pen + offset.x + static_cast<float>(glyph.left) / pixelsPerUnit;
          // The glyph's top is measured up from the baseline, so top 10 with height 12 puts the
          // lower edge 2 pixels under it.
          const float gy = baseline + offset.y + static_cast<float>(glyph.top - glyph.height) / pixelsPerUnit;
          const Rect local(gx, gy, static_cast<float>(glyph.width) / pixelsPerUnit,
                           static_cast<float>(glyph.height) / pixelsPerUnit);
          const Vec2 o = ToCapture(m, local.x, local.y);
          const Vec2 xEnd = ToCapture(m, local.xMax(), local.y);
          const Vec2 yEnd = ToCapture(m, local.x, local.yMax());
          const int gw = glyph.width, gh = glyph.height;
          FillQuad(image_, o, {xEnd.x - o.x, xEnd.y - o.y}, {yEnd.x - o.x, yEnd.y - o.y}, [&](float s, float t) {
            const int gxi = std::min(gw - 1, static_cast<int>(s * static_cast<float>(gw)));
            // Coverage rows run from top to bottom while t grows upwards, hence 1 - t. At t = 0
            // the product is gh itself, one past the last row, and the minimum brings it back.
            const int gyi = std::min(gh - 1, static_cast<int>((1.0f - t) * static_cast<float>(gh)));
            const float cover =
                static_cast<float>(glyph.coverage[static_cast<std::size_t>(gyi) * static_cast<std::size_t>(gw) +
                                                  static_cast<std::size_t>(gxi)]) /
                255.0f;
            return color.WithAlpha(color.a * cover);
          });
        }
        pen += glyph.advance / pixelsPerUnit;
        if (k + 1 < line.size()) pen += kerning(k) / pixelsPerUnit;
      }
    }
  }

  void DrawText(Text& text) {
    const Color color = text.drawnColor();
    if (color.a < kInvisibleAlpha || !text.rectTransform()) return;
    const std::vector<std::shared_ptr<FontFace>> chain = FontFace::ChainForFont(text.font().get());
    if (chain.empty()) return;
    const Matrix4x4 m = text.transform()->localToWorldMatrix();
    // The length of one local x unit in capture pixels: a canvas scaled by 2 and captured at 0.5
    // gives 1.
    const float pixelsPerUnit = m.MultiplyVector(Vector3(1.0f, 0.0f, 0.0f)).magnitude() * scale_;
    // Written as a negation so that NaN is refused as well.
    if (!(pixelsPerUnit > 0.0f)) return;
    // Effects are drawn before the text itself so that they lie beneath it.
    for (Shadow* effect : text.gameObject()->GetComponents<Shadow>()) {
      if (!effect->isActiveAndEnabled()) continue;
      Color c = effect->effectColor();
      if (effect->useGraphicAlpha()) c.a *= color.a;
      const Vector2 d = effect->effectDistance();
      if (dynamic_cast<Outline*>(effect)) {
        // An outline is four copies of the text, one shifted towards each corner.
        for (const Vector2 o : {Vector2(d.x, d.y), Vector2(d.x, -d.y), Vector2(-d.x, d.y), Vector2(-d.x, -d.y)}) {
          DrawGlyphs(text, chain, m, pixelsPerUnit, o, c);
        }
      } else {
        DrawGlyphs(text, chain, m, pixelsPerUnit, d, c);
      }
    }
    DrawGlyphs(text, chain, m, pixelsPerUnit, Vector2(0.0f, 0.0f), color);
  }

  DecodedImage& image_;
  float scale_;
  std::map<const Texture2D*, TexturePixels> textures_;
};

}  // namespace

void CanvasPainter::Paint(DecodedImage& image, float scale) {
  UISystem* ui = UISystem::Get();
  if (!ui || image.pixels.empty() || !(scale > 0.0f)) return;
  std::vector<Canvas*> canvases;
  for (Canvas* c : ui->canvases()) {
    if (!c || c->IsDestroyed() || !c->isActiveAndEnabled()) continue;
    // The root's mode decides for nested canvases too, whatever their own mode says.
    if (c->rootCanvas()->renderMode() != RenderMode::ScreenSpaceOverlay) continue;
    canvases.push_back(c);
  }
  // Lower orders come first and are painted over by higher ones; on equal orders the larger
  // instance ID ends up on top.
  std::stable_sort(canvases.begin(), canvases.end(), [](const Canvas* a, const Canvas* b) {
    const int oa = a->effectiveSortingOrder(), ob = b->effectiveSortingOrder();
    if (oa != ob) return oa < ob;
    return a->GetInstanceID() < b->GetInstanceID();
  });
  // Must run before drawing, which reads the rectangles and matrices that the layout sets.
  Canvas::ForceUpdateCanvases();
  Context context(image, scale);
  for (Canvas* c : canvases) {
    for (const Ref<Graphic>& ref : c->graphics()) {
      Graphic* g = ref.get();
      // The list also holds inactive and disabled graphics, and a reference may have become null
      // since it was gathered. Asking for the canvas again keeps a graphic from being painted by
      // one it does not belong to.
      if (!g || !g->isActiveAndEnabled() || g->canvas() != c) continue;
      context.DrawGraphic(*g);
    }
  }
}

}  // namespace engine
