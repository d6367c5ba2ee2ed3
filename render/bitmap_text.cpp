/*
 * Turns a line of text into textured quads. The glyph table is built once from the order of
 * kGlyphString; Lookup reads it by character code, and BuildTextMesh copies each glyph's
 * coordinates next to the corners of a unit square.
 */
#include "render/bitmap_text.h"

#include <cmath>
#include <cstring>

const char BitmapFont::kGlyphString[kCells + 1] =
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_'abcdefghijklmnopqrstuvwxyz{|}\"~";

namespace {

struct GlyphTable {
  BitmapFont::Glyph entries[BitmapFont::kEntries];
};

GlyphTable BuildGlyphTable() {
  GlyphTable table;
  // Codes that do not occur in the string keep these zeros.
  std::memset(&table, 0, sizeof(table));
  const float cellWidth = 1.0f / static_cast<float>(BitmapFont::kColumns);
  const float cellHeight = 1.0f / static_cast<float>(BitmapFont::kRows);
  // Filled in string order, so a character that occurs twice keeps its
  // later cell.
  for (std::int32_t i = 0; i < BitmapFont::kCells; ++i) {
    const auto code = static_cast<unsigned char>(BitmapFont::kGlyphString[i]);
    // The whole part of i / 12 is the row, the fraction the left edge. Cell 64 gives 5.333: row 5,
    // left 0.333, top 1 - 5/8 = 0.375, bottom 0.25.
    const float a = static_cast<float>(i) * cellWidth;
    const float left = std::fmod(a, 1.0f);
    const auto row = static_cast<std::int32_t>(a);
    const float top = 1.0f - std::fmod(static_cast<float>(row) * cellHeight, 1.0f);
    const float bottom = top - cellHeight;
    const float right = left + cellWidth;
    const float st[8] = {left, bottom, right, bottom, right, top, left, top};
    std::memcpy(table.entries[code].st, st, sizeof(st));
  }
  return table;
}

const BitmapFont::Glyph kNoGlyph = {};

}  // namespace

const BitmapFont::Glyph* BitmapFont::Table() {
  static const GlyphTable table = BuildGlyphTable();
  return table.entries;
}

const BitmapFont::Glyph& BitmapFont::Lookup(char c) {
  // Without the cast a negative char would pass the range test and index before the table.
  const auto code = static_cast<unsigned char>(c);
  return code < kEntries ? Table()[code] : kNoGlyph;
}

ResultCode BuildTextMesh(Mesh& mesh, float x, float y, std::int32_t flags, const char* text, std::int32_t length) {
  if (!text || length < 1 || length > kMaxTextChars) return kFail;
  const ResultCode shaped = ShapeQuads(mesh, length);
  if (shaped != kSuccess) return shaped;

  // Glyphs are one unit wide: 5 characters centred on x = 0 run from -2.5 to 2.5.
  if (flags & kTextCentered) x -= static_cast<float>(length) * 0.5f;
  // Each vertex takes five floats (s, t, x, y, z), so the loop fills 20 * length of them and
  // relies on ShapeQuads for the room.
  float* v = mesh.vertices.items;
  float left = x;
  for (std::int32_t j = 0; j < length; ++j) {
    const float* st = BitmapFont::Lookup(text[j]).st;
    const float right = left + 1.0f;
    const float corners[4][2] = {{left, y}, {right, y}, {right, y + 1.0f}, {left, y + 1.0f}};
    for (std::int32_t k = 0; k < 4; ++k) {
      *v++ = st[2 * k];
      *v++ = st[2 * k + 1];
      *v++ = corners[k][0];
      *v++ = corners[k][1];
      *v++ = 0.0f;
    }
    left = right;
  }
  return kSuccess;
}
