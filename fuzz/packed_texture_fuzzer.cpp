// A packed container (8-byte header, zlib stream or plain image) unpacked
// into a texture, as the texture cache and the font loading do.
#include <cstdint>

#include "assets/packed_asset.h"
#include "assets/texture.h"
#include "fuzz/asset_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Texture texture;
  sentinel::Make(texture);
  const ResultCode r = UnpackAsset(&texture, data, static_cast<std::uint32_t>(size));
  FUZZ_CHECK(fuzz::IsReadResult(r));
  // A refused container leaves the texture as it was; only a failed pixel
  // allocation (not possible here) leaves it emptied.
  if (r == kFail || r == kInvalidArg) FUZZ_CHECK(sentinel::Is(texture));
  if (r != kSuccess) return 0;
  FUZZ_CHECK(texture.dirty);
  fuzz::CheckTexture(texture);
  fuzz::CheckTextureRoundTrip(texture);
  return 0;
}
