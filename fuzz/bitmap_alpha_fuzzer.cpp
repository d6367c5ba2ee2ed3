// A colour bitmap with an alpha companion. The input holds both files,
// split at the first "\n--alpha--\n": before it snow.bmp, after it
// snow_a.bmp. An input without the separator is one bitmap named self-a.bmp,
// which takes its alpha from its own blue bytes.
//
// Whatever the import gives must be the colour image alone, or the colour
// image with the companion's first byte of each pixel as alpha.
#include <cstdint>
#include <cstring>
#include <string>

#include "assets/texture.h"
#include "fuzz/asset_checks.h"

namespace {

const char kSeparator[] = "\n--alpha--\n";
std::string gColour, gAlpha, gSelf;

void CheckAlphaApplied(const Texture& result, const char* colourPath, const char* alphaPath) {
  Texture colour, alpha;
  FUZZ_CHECK(colour.LoadBitmap(colourPath, true) == kSuccess);
  if (result.bytesPerPixel == colour.bytesPerPixel) {
    // No alpha taken: the colour image as it is.
    FUZZ_CHECK(result.PixelBytes() == colour.PixelBytes());
    FUZZ_CHECK(std::memcmp(result.pixels, colour.pixels, colour.PixelBytes()) == 0);
    return;
  }
  FUZZ_CHECK(colour.bytesPerPixel == 3 && result.bytesPerPixel == 4);
  FUZZ_CHECK(alpha.LoadBitmap(alphaPath, true) == kSuccess);
  FUZZ_CHECK(alpha.width == colour.width && alpha.height == colour.height);
  const std::size_t n = static_cast<std::size_t>(colour.width) * static_cast<std::size_t>(colour.height);
  const auto step = static_cast<std::size_t>(alpha.bytesPerPixel);
  for (std::size_t i = 0; i < n; ++i) {
    FUZZ_CHECK(std::memcmp(result.pixels + 4 * i, colour.pixels + 3 * i, 3) == 0);
    FUZZ_CHECK(result.pixels[4 * i + 3] == alpha.pixels[step * i]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string& dir = fuzz::ScratchDir();
  gColour = dir + "/snow.bmp";
  gAlpha = dir + "/snow_a.bmp";
  gSelf = dir + "/self-a.bmp";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t* split = static_cast<const std::uint8_t*>(memmem(data, size, kSeparator, sizeof kSeparator - 1));
  const std::string* path;
  const std::string* alphaPath;
  if (split) {
    const auto colourBytes = static_cast<std::size_t>(split - data);
    const std::size_t after = colourBytes + sizeof kSeparator - 1;
    if (!fuzz::WriteFile(gColour, data, colourBytes) || !fuzz::WriteFile(gAlpha, data + after, size - after)) {
      std::abort();
    }
    path = &gColour;
    alphaPath = &gAlpha;
  } else {
    if (!fuzz::WriteFile(gSelf, data, size)) std::abort();
    path = &gSelf;
    alphaPath = &gSelf;
  }

  Texture texture;
  const ResultCode r = texture.LoadBitmap(path->c_str(), false);
  FUZZ_CHECK(r == kSuccess || r == kFail || r == kOutOfMemory);
  if (r == kSuccess) {
    fuzz::CheckTexture(texture);
    FUZZ_CHECK(texture.width > 0 && texture.height > 0);
    CheckAlphaApplied(texture, path->c_str(), alphaPath->c_str());
  }

  // The companion on its own, onto a colour image already loaded.
  Texture colour;
  if (colour.LoadBitmap(path->c_str(), true) == kSuccess) {
    const ResultCode applied = colour.ApplyAlphaMap(alphaPath->c_str());
    FUZZ_CHECK(applied == kSuccess || applied == kFail || applied == kOutOfMemory);
    fuzz::CheckTexture(colour);
    if (applied == kSuccess) FUZZ_CHECK(colour.bytesPerPixel == 4);
  }
  fuzz::RemoveFile(gColour);
  fuzz::RemoveFile(gAlpha);
  fuzz::RemoveFile(gSelf);
  return 0;
}
