// A Windows bitmap file imported as a texture, once as a colour image (its
// alpha companion absent) and once as an alpha map.
#include <cstdint>
#include <cstring>
#include <string>

#include "assets/texture.h"
#include "fuzz/asset_checks.h"

namespace {
std::string gPath;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gPath = fuzz::ScratchDir() + "/in.bmp";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!fuzz::WriteFile(gPath, data, size)) std::abort();
  for (bool isAlphaMap : {false, true}) {
    Texture texture;
    sentinel::Make(texture);
    const ResultCode r = texture.LoadBitmap(gPath.c_str(), isAlphaMap);
    FUZZ_CHECK(r == kSuccess || r == kFail || r == kOutOfMemory);
    if (r != kSuccess) {
      // The file opened, so whatever was there is gone: the texture is empty.
      FUZZ_CHECK(!texture.pixels && texture.width == 0 && texture.height == 0 && texture.bytesPerPixel == 0);
      FUZZ_CHECK(texture.glName == 0 && texture.dirty);
      continue;
    }
    fuzz::CheckTexture(texture);
    FUZZ_CHECK(texture.width > 0 && texture.height > 0);
    FUZZ_CHECK(texture.dirty);
    FUZZ_CHECK(std::strncmp(texture.fileName, "/in.bmp", kAssetNameBytes) == 0);
    fuzz::CheckTextureRoundTrip(texture);
  }
  return 0;
}
