#pragma once
// The saver's icon: a white six-armed flake on a round blue field,
// transparent around it, in 32-bit colour at every size Windows asks for.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/assetgen/picture.h"

namespace assetgen {

// The sizes in frostel.ico, smallest first.
constexpr int kIconSizes[] = {16, 24, 32, 48, 256};

// The icon at `size` pixels: red, green, blue and alpha, straight (not
// premultiplied), rows top to bottom.
Picture PaintIcon(int size);

// An .ico file of the pictures (square RGBA, each at most 256 pixels): below
// 256 pixels a 32-bit bitmap with its transparency mask, at 256 a PNG, as
// Windows reads them. Empty on failure, with `error` set.
std::vector<std::uint8_t> IconFile(const std::vector<Picture>& pictures, std::string* error);

// A 24-bit Windows bitmap file (.bmp) of an RGB picture. Empty on failure,
// with `error` set.
std::vector<std::uint8_t> BitmapFile(const Picture& picture, std::string* error);

}  // namespace assetgen
