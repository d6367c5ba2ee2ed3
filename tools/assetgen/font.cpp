/*
 * Paints 96 glyphs of a font into a fixed grid, using FreeType for rasterising. PaintFont works in
 * two passes: the first tries pixel sizes downwards until all glyphs fit on a common baseline, the
 * second renders them again at that size and copies them into the picture. The second pass relies
 * on the face still being set to the size found, as the search stops there. `error` is written
 * without a null check, so callers must supply it.
 */
#include "tools/assetgen/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>
#include <cmath>

namespace assetgen {

// Twelve characters per source line, one line per grid row; the extra element is the terminator. A
// glyph's index is not always its character code minus 32: 'A' is at 33, but '~' is at 95 and
// index 64 holds an apostrophe.
const char kGlyphString[97] =
    " !\"#$%&'()*+"
    ",-./01234567"
    "89:;<=>?@ABC"
    "DEFGHIJKLMNO"
    "PQRSTUVWXYZ["
    "\\]^_'abcdefg"
    "hijklmnopqrs"
    "tuvwxyz{|}\"~";

namespace {

constexpr double kCellWidth = static_cast<double>(kFontSize) / kGlyphColumns;  // 21.33: cells are not
constexpr int kCellHeight = kFontSize / kGlyphRows;                            // pixel-aligned across
// Empty pixels kept around every glyph, so that filtering never pulls a
// neighbour's ink into a cell.
constexpr int kMargin = 1;

// Releases FreeType on every return path of PaintFont. The face goes first because
// FT_Done_FreeType also destroys the faces that belong to the library. Null members mean that
// opening never got that far.
struct Library {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~Library() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

// The pixel columns a cell may use: whole pixels inside it, less the margin.
void CellSpan(int column, int* left, int* right) {
  *left = static_cast<int>(std::ceil(column * kCellWidth)) + kMargin;
  *right = static_cast<int>(std::floor((column + 1) * kCellWidth)) - kMargin;  // exclusive
}

// The rows all glyphs together cover, counted upwards from the baseline.
struct Ink {
  // Starts inverted, so the first glyph measured replaces both limits.
  int top = INT_MIN;
  int bottom = INT_MAX;
};

// The result lives in face->glyph and is overwritten by the next call, so use it before rendering
// another character. The cast keeps the character code from being sign-extended.
bool Render(FT_Face face, char ch) {
  return FT_Load_Char(face, static_cast<unsigned char>(ch), FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) == 0 &&
         FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0;
}

}  // namespace

Picture PaintFont(const std::string& fontPath, std::string* error) {
  Library ft;
  if (FT_Init_FreeType(&ft.library) != 0 || FT_New_Face(ft.library, fontPath.c_str(), 0, &ft.face) != 0) {
    *error = "cannot open the font " + fontPath;
    return {};
  }

  // The largest size at which every glyph, on one shared baseline, fits its
  // cell inside the margin.
  int pixelSize = 0;
  int baseline = 0;
  for (int size = 40; size >= 8 && pixelSize == 0; --size) {
    if (FT_Set_Pixel_Sizes(ft.face, 0, static_cast<FT_UInt>(size)) != 0) continue;
    // Column 0 offers pixels 1 to 19, but column 1 only 23 to 40, so the limit is 18 pixels.
    int spanWidth = INT_MAX;  // the narrowest cell decides
    for (int column = 0; column < kGlyphColumns; ++column) {
      int spanLeft, spanRight;
      CellSpan(column, &spanLeft, &spanRight);
      spanWidth = std::min(spanWidth, spanRight - spanLeft);
    }
    Ink ink;
    bool fits = true;
    for (int i = 0; i < 96 && fits; ++i) {
      if (!Render(ft.face, kGlyphString[i])) {
        fits = false;
        break;
      }
      const FT_GlyphSlot slot = ft.face->glyph;
      // A blank such as the space has no ink to measure.
      if (slot->bitmap.width == 0) continue;
      const int advance = static_cast<int>(slot->advance.x >> 6);
      // Centres the advance width, not the ink: 18 pixels and an advance of 11 put the origin at
      // 3. FreeType gives the advance in 1/64 pixel, hence the shift by 6.
      const int origin = (spanWidth - advance) / 2;
      const int left = origin + slot->bitmap_left;
      const int right = left + static_cast<int>(slot->bitmap.width);
      if (left < 0 || right > spanWidth) fits = false;
      ink.top = std::max(ink.top, slot->bitmap_top);
      ink.bottom = std::min(ink.bottom, slot->bitmap_top - static_cast<int>(slot->bitmap.rows));
    }
    // With ink from 20 above the baseline to 6 below, the height is 26 of 30 usable rows. The
    // baseline becomes 1 + 2 + 20 = 23, so the ink covers rows 3 to 28 of the cell.
    const int inkHeight = ink.top - ink.bottom;
    if (fits && inkHeight <= kCellHeight - 2 * kMargin) {
      pixelSize = size;
      // Centre the tallest ink span vertically: rows from the cell top.
      baseline = kMargin + (kCellHeight - 2 * kMargin - inkHeight) / 2 + ink.top;
    }
  }
  if (pixelSize == 0) {
    *error = "no size of " + fontPath + " fits the glyph cells";
    return {};
  }

  Picture picture(kFontSize, kFontSize, 4);
  for (int i = 0; i < 96; ++i) {
    const int column = i % kGlyphColumns;
    const int row = i / kGlyphColumns;
    if (!Render(ft.face, kGlyphString[i])) {
      *error = std::string("cannot render the glyph ") + kGlyphString[i];
      return {};
    }
    const FT_GlyphSlot slot = ft.face->glyph;
    int spanLeft, spanRight;
    CellSpan(column, &spanLeft, &spanRight);
    const int advance = static_cast<int>(slot->advance.x >> 6);
    // Centres again in the cell's real width, which may exceed the narrowest one: 19 pixels and an
    // advance of 11 give an offset of 4 instead of 3.
    const int originX = spanLeft + (spanRight - spanLeft - advance) / 2;
    const int baselineY = row * kCellHeight + baseline;
    const FT_Bitmap& bitmap = slot->bitmap;
    const int inkLeft = originX + slot->bitmap_left;
    const int inkTop = baselineY - slot->bitmap_top;
    if (bitmap.width > 0 && (inkLeft < spanLeft || inkLeft + static_cast<int>(bitmap.width) > spanRight ||
                             inkTop < row * kCellHeight + kMargin ||
                             inkTop + static_cast<int>(bitmap.rows) > (row + 1) * kCellHeight - kMargin)) {
      *error = std::string("the glyph ") + kGlyphString[i] + " does not fit its cell";
      return {};
    }
    for (unsigned by = 0; by < bitmap.rows; ++by) {
      for (unsigned bx = 0; bx < bitmap.width; ++bx) {
        const int x = originX + slot->bitmap_left + static_cast<int>(bx);
        const int y = baselineY - slot->bitmap_top + static_cast<int>(by);
        // Rows are pitch bytes apart, which can be more than the bitmap's width.
        const float value = bitmap.buffer[static_cast<int>(by) * bitmap.pitch + static_cast<int>(bx)] / 255.0f;
        float* p = picture.At(x, y);
        for (int c = 0; c < 4; ++c) p[c] = std::max(p[c], value);
      }
    }
  }
  return picture;
}

}  // namespace assetgen
