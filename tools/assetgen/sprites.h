#pragma once
// The sprite flake pictures: white six-armed flakes on black, drawn additively
// by the snowfall, so brightness is all they carry.
#include "tools/assetgen/picture.h"

namespace assetgen {

constexpr int kSpriteSize = 128;

// Flake `number` 1 to 7: a 128 x 128 grey picture.
Picture PaintSnowflake(int number);

// A white flake with a grey outline on black, 128 x 128 grey.
Picture PaintOutlinedFlake();

}  // namespace assetgen
