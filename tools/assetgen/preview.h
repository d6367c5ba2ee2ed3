#pragma once
// Pictures of the generated assets for people: a contact sheet of the
// textures and renderings of the solid flakes.
#include <string>
#include <vector>

#include "tools/assetgen/picture.h"
#include "tools/assetgen/solids.h"

namespace assetgen {

struct NamedPicture {
  std::string name;
  Picture picture;  // as the texture holds it: grey or RGB flakes, RGBA font
};

// Sprite flakes and the sky in a grid, a small snowfall made of the sprites,
// and the font on a dark ground.
Picture ContactSheet(const std::vector<NamedPicture>& sprites, const Picture& sky, const Picture& font);

// For each solid a column: face on and tilted, mirroring the sky the way the
// saver draws them (sphere-mapped), and the triangles face on.
Picture SolidsSheet(const std::vector<Solid>& solids, const Picture& sky);

}  // namespace assetgen
