/*
 * Checks face lookup and rasterising against a real installed font, so the tests need DejaVu Sans
 * on the machine. Metrics are compared with loose bounds instead of exact pixels.
 */
#include "engine/ui/FontFace.h"

#include <gtest/gtest.h>

#include "engine/testing/EngineTest.h"
#include "engine/ui/Font.h"

namespace engine {
namespace {

class FontFaceTest : public testing::EngineTest {};

TEST_F(FontFaceTest, TheBuiltinFontIsTheSystemSansFace) {
  auto face = FontFace::ForFont(Font::BuiltinDefault().get());
  ASSERT_TRUE(face) << "fonts-dejavu-core provides the built-in font's face";
  EXPECT_NE(face->path().find("DejaVuSans"), std::string::npos) << face->path();
  // A null font resolves to the default family, and pointer equality shows that both calls got the
  // same cached face.
  EXPECT_EQ(FontFace::ForFont(nullptr), face) << "faces are loaded once";

  const FontFace::Glyph& w = face->GetGlyph(U'W', 32.0f);
  EXPECT_GT(w.width, 20);
  EXPECT_GT(w.height, 18);
  EXPECT_GT(w.top, 18) << "a capital stands on the baseline";
  EXPECT_EQ(w.coverage.size(), static_cast<std::size_t>(w.width * w.height));
  // Adding this glyph leaves the reference w usable, as map insertion doesn't move entries.
  const FontFace::Glyph& space = face->GetGlyph(U' ', 32.0f);
  EXPECT_EQ(space.width, 0);
  EXPECT_GT(space.advance, 5.0f);
  EXPECT_GT(face->Ascent(32.0f), 20.0f);
  EXPECT_LT(face->Descent(32.0f), 0.0f);
}

TEST_F(FontFaceTest, DynamicFontsTryTheirNamesThenTheDefault) {
  // Built by the constructor, this font has no face files, so ForFont takes the path through its
  // requested names.
  Font dynamic("Scripts", {"DejaVu Sans"}, 18);
  auto face = FontFace::ForFont(&dynamic);
  ASSERT_TRUE(face);
  EXPECT_NE(face->path().find("DejaVu"), std::string::npos);
  EXPECT_EQ(FontFace::FromFile("/no/such/font.ttf"), nullptr);
  EXPECT_EQ(FontFace::FromFile(""), nullptr);
}

}  // namespace
}  // namespace engine
