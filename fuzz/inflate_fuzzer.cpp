// The web build's inflater against zlib, on the same stream and the same
// output room: whatever one inflates whole, the other must inflate to the
// same bytes. The first two bytes of the input are the room (0-65535), so
// streams that do not fit are tried as often as streams that do.
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "web/inflate/inflate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t room = static_cast<std::size_t>(data[0]) | (static_cast<std::size_t>(data[1]) << 8);
  data += 2;
  size -= 2;
  // One byte more than the room, so a write past it would show.
  std::vector<std::uint8_t> ours(room + 1, 0xA5);
  std::vector<std::uint8_t> theirs(room + 1, 0xA5);
  std::size_t written = 0;
  const inflater::Status status = inflater::InflateZlib(ours.data(), room, data, size, &written);
  uLongf theirLength = static_cast<uLongf>(room);
  const int z = uncompress(theirs.data(), &theirLength, data, static_cast<uLong>(size));
  FUZZ_CHECK(ours[room] == 0xA5);
  if (status == inflater::Status::Ok) {
    FUZZ_CHECK(z == Z_OK);
    FUZZ_CHECK(written <= room);
    FUZZ_CHECK(written == theirLength);
    FUZZ_CHECK(std::memcmp(ours.data(), theirs.data(), written) == 0);
  }
  if (z == Z_OK) FUZZ_CHECK(status == inflater::Status::Ok);
  return 0;
}
