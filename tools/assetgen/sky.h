#pragma once
#include "tools/assetgen/picture.h"

namespace assetgen {

// The reflection map of the solid flakes: a 128 x 128 RGB sphere map, the
// sky with its clouds as a mirror ball shows it, white outside the ball.
Picture PaintSkySphere();

}  // namespace assetgen
