/*
 * Turns a Serializable object into its packed container: one Serialize call measures, a second
 * writes, and zlib compresses the result behind an 8-byte header.
 */
#include "tools/assetgen/pack.h"

#include <zlib.h>

#include "assets/bytes.h"

namespace assetgen {

std::vector<std::uint8_t> PackAsset(Serializable& object, std::string* error) {
  std::int32_t size = 0;
  object.Serialize(true, nullptr, 0, &size, true);
  if (size <= 0) {
    *error = "the object has no image";
    return {};
  }
  std::vector<std::uint8_t> image(static_cast<std::size_t>(size));
  std::int32_t written = 0;
  // A size other than the measured one counts as failure, as the header will state the measured
  // size.
  if (object.Serialize(true, image.data(), static_cast<std::uint32_t>(image.size()), &written, false) != kSuccess ||
      written != size) {
    *error = "the object cannot write its image";
    return {};
  }
  uLongf packedSize = compressBound(static_cast<uLong>(image.size()));
  std::vector<std::uint8_t> container(8 + packedSize);
  if (compress2(container.data() + 8, &packedSize, image.data(), static_cast<uLong>(image.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK) {
    *error = "zlib cannot compress the image";
    return {};
  }
  // compress2 has set packedSize to the true length, so the unused part of the bound is cut off.
  container.resize(8 + packedSize);
  container[0] = 8;  // header size
  container[1] = 1;
  container[2] = 1;  // compressed
  container[3] = 0xCC;
  WriteInt32(container.data() + 4, size);
  return container;
}

}  // namespace assetgen
