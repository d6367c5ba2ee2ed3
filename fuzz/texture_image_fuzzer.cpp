// The texture image ('G', version, sizes, name, pixels) read directly, as a
// packed container with its compressed byte 0 hands it over.
#include <cstdint>

#include "assets/texture.h"
#include "fuzz/asset_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Texture texture;
  sentinel::Make(texture);
  std::int32_t consumed = 0;
  const ResultCode r =
      texture.Serialize(false, const_cast<std::uint8_t*>(data), static_cast<std::uint32_t>(size), &consumed, false);
  FUZZ_CHECK(fuzz::IsReadResult(r));
  if (r == kFail) FUZZ_CHECK(sentinel::Is(texture) && consumed == 0);
  if (r != kSuccess) return 0;
  FUZZ_CHECK(static_cast<std::uint32_t>(consumed) == kTextureHeaderBytes + texture.PixelBytes());
  FUZZ_CHECK(static_cast<std::size_t>(consumed) <= size);
  FUZZ_CHECK(texture.dirty);
  fuzz::CheckTexture(texture);
  fuzz::CheckTextureRoundTrip(texture);

  Texture other;
  FUZZ_CHECK(other.AssignFrom(texture) == kSuccess);
  fuzz::CheckTexture(other);
  return 0;
}
