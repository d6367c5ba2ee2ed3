#pragma once
// The bitmap font: a monospaced font texture of 12 x 8 equal cells, one
// glyph per cell, and the table that maps character codes to the texture
// coordinates of their cells. RenderDevice::PrintText draws with it.
#include <cstdint>

#include "assets/mesh.h"
#include "platform/result.h"

class BitmapFont {
 public:
  static constexpr std::int32_t kColumns = 12;
  static constexpr std::int32_t kRows = 8;
  static constexpr std::int32_t kCells = kColumns * kRows;
  // One entry per character code 0..127.
  static constexpr std::int32_t kEntries = 128;

  // The character in each cell, cell 0 first, rows from the top of the
  // texture: space to underscore in code order, then an apostrophe, the
  // small letters, { | }, a double quote and the tilde. The apostrophe and
  // the double quote occur twice and use their later cells (64 and 94);
  // the grave accent does not occur.
  static const char kGlyphString[kCells + 1];

  // Texture coordinates (s, t) of a cell's corners: bottom-left,
  // bottom-right, top-right, top-left. All zero for characters the font
  // lacks.
  struct Glyph {
    float st[8];
  };

  // The table, built on the first call and kept for the process.
  static const Glyph* Table();
  // The glyph of any char; codes from 128 up (negative where char is
  // signed) get the all-zero glyph.
  static const Glyph& Lookup(char c);
};

// Bit 0 of PrintText's flags: centre the line on x.
constexpr std::int32_t kTextCentered = 1;

// Longest line PrintText draws; longer formatted text is cut to this.
constexpr std::int32_t kMaxTextChars = 1023;

// Shapes `mesh` as the line PrintText draws for `length` characters of
// `text` (no terminator needed): quads as ShapeQuads makes them, glyph j on
// vertices 4j..4j+3 (bottom-left, bottom-right, top-right, top-left), one unit
// square each, left edges x, x + 1, ...; with flags bit 0 the line is
// centred on x. kFail for a length below 1 or above kMaxTextChars,
// kOutOfMemory when the arrays cannot be had.
ResultCode BuildTextMesh(Mesh& mesh, float x, float y, std::int32_t flags, const char* text, std::int32_t length);
