// frostel-assetgen: makes the fourteen built-in packed assets.
//
//   frostel-assetgen [--font FILE] [--preview DIR] OUTPUT_DIR
//
// Writes FONT1-A.TEX, SNOWFLAKE1.TEX ... SNOWFLAKE7.TEX, SF10.TEX, SKY.TEX,
// SNOWFLAKE9.MSH, SF10.MSH, SF14.MSH and SF15.MSH, and the saver's icon
// frostel.ico (16, 24, 32, 48 and 256 pixels), the web page's icons
// web-icon-32.png, web-icon-192.png and web-icon-512.png, the installer's Finish
// page picture installer-finish.bmp (164 x 314), into OUTPUT_DIR. The output
// depends on nothing but the font file (and the FreeType and zlib builds):
// the same bytes on every run. With --preview it also writes textures.png
// and meshes.png into DIR.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "assets/mesh.h"
#include "assets/texture.h"
#include "platform/memory.h"
#include "tools/assetgen/font.h"
#include "tools/assetgen/icon.h"
#include "tools/assetgen/pack.h"
#include "tools/assetgen/picture.h"
#include "tools/assetgen/preview.h"
#include "tools/assetgen/sky.h"
#include "tools/assetgen/solids.h"
#include "tools/assetgen/sprites.h"
#include "tools/assetgen/wizard.h"

namespace {

using assetgen::Picture;

constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";

// fclose runs even after a short write, so the handle is released, and its result counts because
// buffered data may fail to reach the disk only then. After a failure a partial file may remain.
bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

// "\snowflake1.bmp" for "SNOWFLAKE1.TEX": the name the texture keeps of the
// bitmap it was made from.
std::string BitmapName(const std::string& resource) {
  // A resource without a dot keeps its whole name, since find then gives npos.
  std::string name = "\\" + resource.substr(0, resource.find('.')) + ".bmp";
  // tolower is undefined for negative values, which a plain char may hold, hence the cast through
  // unsigned char.
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

// Converts the picture to bottom-up BGR or BGRA bytes, copies them into a Texture, packs that and
// writes it. The steps differ in who sets `error`: PackAsset does so itself, the others leave it
// to this function.
bool WriteTexture(const std::string& dir, const std::string& resource, const Picture& picture, std::string* error) {
  const std::vector<std::uint8_t> bytes = assetgen::TexturePixels(picture);
  Texture texture;
  texture.width = picture.width;
  texture.height = picture.height;
  // Must agree with TexturePixels, which gives a grey picture three bytes per pixel.
  texture.bytesPerPixel = picture.channels == 4 ? 4 : 3;
  texture.pixels = static_cast<std::uint8_t*>(platform::Allocate(bytes.size()));
  if (!texture.pixels) {
    *error = "out of memory";
    return false;
  }
  std::memcpy(texture.pixels, bytes.data(), bytes.size());
  CopyAssetName(texture.fileName, BitmapName(resource).c_str());
  const std::vector<std::uint8_t> packed = assetgen::PackAsset(texture, error);
  if (packed.empty()) return false;
  if (!WriteFile(dir + "/" + resource, packed)) {
    *error = "cannot write " + dir + "/" + resource;
    return false;
  }
  return true;
}

// Expects one normal per position and one face normal per triangle, as the loops index them by the
// position and triangle counts.
bool WriteMesh(const std::string& dir, const std::string& resource, const assetgen::Solid& solid, std::string* error) {
  Mesh mesh;
  mesh.primitiveType = PrimitiveType::Triangles;
  mesh.vertexFormat = VertexFormat::TexNormalPosition;
  // The arrays must have their size before the loops below write through raw pointers into them.
  if (mesh.SetGeometry(static_cast<std::int32_t>(solid.positions.size()),
                       static_cast<std::int32_t>(solid.triangles.size())) != kSuccess) {
    *error = "cannot size the mesh " + resource;
    return false;
  }
  // Texture coordinates carry the filler bytes CD CD CD CD: the solids are
  // drawn with generated sphere-map coordinates.
  float filler;
  const std::uint8_t fillerBytes[4] = {0xCD, 0xCD, 0xCD, 0xCD};
  // Copying the bytes sets the float's exact bit pattern, with no numeric conversion in between.
  std::memcpy(&filler, fillerBytes, sizeof filler);
  // Eight floats per vertex, in the order of the vertex format: two texture coordinates, three of
  // the normal, three of the position. Vertex 2 thus starts at float 16.
  float* v = mesh.vertices.items;
  for (std::size_t i = 0; i < solid.positions.size(); ++i) {
    *v++ = filler;
    *v++ = filler;
    for (int k = 0; k < 3; ++k) *v++ = static_cast<float>(solid.normals[i][k]);
    for (int k = 0; k < 3; ++k) *v++ = static_cast<float>(solid.positions[i][k]);
  }
  std::uint32_t* index = mesh.indices.items;
  float* faceNormal = mesh.faceNormals.items;
  for (std::size_t t = 0; t < solid.triangles.size(); ++t) {
    for (int k = 0; k < 3; ++k) *index++ = solid.triangles[t][k];
    for (int k = 0; k < 3; ++k) *faceNormal++ = static_cast<float>(solid.faceNormals[t][k]);
  }
  const std::vector<std::uint8_t> packed = assetgen::PackAsset(mesh, error);
  if (packed.empty()) return false;
  if (!WriteFile(dir + "/" + resource, packed)) {
    *error = "cannot write " + dir + "/" + resource;
    return false;
  }
  return true;
}

int Usage() {
  std::fprintf(stderr, "usage: frostel-assetgen [--font FILE] [--preview DIR] OUTPUT_DIR\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string fontPath = kDefaultFont;
  std::string previewDir;
  std::string outputDir;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--font" && i + 1 < argc) {
      fontPath = argv[++i];
    } else if (arg == "--preview" && i + 1 < argc) {
      previewDir = argv[++i];
    } else if (!arg.empty() && arg[0] != '-' && outputDir.empty()) {
      outputDir = arg;
    } else {
      return Usage();
    }
  }
  if (outputDir.empty()) return Usage();

  std::string error;
  auto fail = [&error]() {
    std::fprintf(stderr, "frostel-assetgen: %s\n", error.c_str());
    return 1;
  };

  const Picture font = assetgen::PaintFont(fontPath, &error);
  if (font.width == 0 || !WriteTexture(outputDir, "FONT1-A.TEX", font, &error)) return fail();

  std::vector<assetgen::NamedPicture> sprites;
  for (int n = 1; n <= 7; ++n) {
    sprites.push_back({"SNOWFLAKE" + std::to_string(n) + ".TEX", assetgen::PaintSnowflake(n)});
  }
  sprites.push_back({"SF10.TEX", assetgen::PaintOutlinedFlake()});
  for (const auto& sprite : sprites) {
    if (!WriteTexture(outputDir, sprite.name, sprite.picture, &error)) return fail();
  }
  const Picture sky = assetgen::PaintSkySphere();
  if (!WriteTexture(outputDir, "SKY.TEX", sky, &error)) return fail();

  std::vector<assetgen::Solid> solids;
  for (const char* name : {"SNOWFLAKE9.MSH", "SF10.MSH", "SF14.MSH", "SF15.MSH"}) {
    solids.emplace_back();
    if (!assetgen::BuildSolid(name, &solids.back(), &error) || !WriteMesh(outputDir, name, solids.back(), &error)) {
      error = std::string(name) + ": " + error;
      return fail();
    }
  }

  std::vector<Picture> icons;
  for (int size : assetgen::kIconSizes) icons.push_back(assetgen::PaintIcon(size));
  const std::vector<std::uint8_t> icon = assetgen::IconFile(icons, &error);
  if (icon.empty()) return fail();
  if (!WriteFile(outputDir + "/frostel.ico", icon)) {
    error = "cannot write " + outputDir + "/frostel.ico";
    return fail();
  }

  // The web page's favicon and the icons its manifest names.
  for (int size : {32, 192, 512}) {
    const std::string path = outputDir + "/web-icon-" + std::to_string(size) + ".png";
    if (!assetgen::WritePng(path, assetgen::PaintIcon(size))) {
      error = "cannot write " + path;
      return fail();
    }
  }

  const std::vector<std::uint8_t> wizard = assetgen::BitmapFile(assetgen::PaintWizardPicture(), &error);
  if (wizard.empty()) return fail();
  if (!WriteFile(outputDir + "/installer-finish.bmp", wizard)) {
    error = "cannot write " + outputDir + "/installer-finish.bmp";
    return fail();
  }

  if (!previewDir.empty()) {
    if (!assetgen::WritePng(previewDir + "/textures.png", assetgen::ContactSheet(sprites, sky, font)) ||
        !assetgen::WritePng(previewDir + "/meshes.png", assetgen::SolidsSheet(solids, sky))) {
      error = "cannot write the previews into " + previewDir;
      return fail();
    }
  }
  return 0;
}
