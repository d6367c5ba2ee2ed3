#pragma once
#include <string>

#include "tools/assetgen/picture.h"

namespace assetgen {

constexpr int kFontSize = 256;
constexpr int kGlyphColumns = 12;
constexpr int kGlyphRows = 8;

// The 96 characters of the glyph grid, cell 0 (top left) first, row by row.
extern const char kGlyphString[97];

// The bitmap font: a 256 x 256 RGBA picture with one glyph centred in each
// cell of the 12 x 8 grid, white with alpha equal to brightness on
// transparent black. `fontPath` is a TrueType file. Empty picture and a
// message in `error` on failure.
Picture PaintFont(const std::string& fontPath, std::string* error);

}  // namespace assetgen
