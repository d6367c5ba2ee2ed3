#include "assets/packed_asset.h"

#if !FROSTEL_NO_ZLIB
#include <zlib.h>
#endif

#include "assets/bytes.h"
#include "platform/file.h"
#include "platform/memory.h"
#include "platform/resource_store.h"

#if !FROSTEL_NO_ZLIB
namespace {

// The image of a compressed container can be no larger than this, whatever
// its header claims.
std::uint64_t MaxImageFor(std::uint32_t payloadSize) {
  // Computed in 64 bits, as the product can pass 32. A payload of 100 bytes allows 104224; from
  // about 65 KB the fixed limit applies.
  const std::uint64_t byRatio = static_cast<std::uint64_t>(payloadSize) * kMaxDeflateRatio + 1024u;
  return byRatio < kMaxUnpackedBytes ? byRatio : kMaxUnpackedBytes;
}

}  // namespace
#endif

ResultCode UnpackAsset(Serializable* target, const std::uint8_t* data, std::uint32_t size) {
  if (!target || !data) return kNullPointer;
  if (size < kPackedHeaderBytes) return kFail;
  const std::uint32_t headerSize = data[0];
  const bool compressed = data[2] != 0;
  const std::uint32_t unpackedSize = ReadUint32(data + 4);
  // A payload that overlaps the header's own fields, or starts past the end.
  if (headerSize < kPackedHeaderBytes || headerSize > size) return kFail;
  // Readers never write through the buffer they are handed.
  auto* payload = const_cast<std::uint8_t*>(data + headerSize);
  const std::uint32_t payloadSize = size - headerSize;

  if (!compressed) return target->Serialize(false, payload, payloadSize, nullptr, false);

#if FROSTEL_NO_ZLIB
  // Built without zlib (the web page, whose assets are embedded stored).
  (void)unpackedSize;
  return kFail;
#else
  if (unpackedSize == 0 || unpackedSize > MaxImageFor(payloadSize)) return kInvalidArg;
  auto* image = static_cast<std::uint8_t*>(platform::Allocate(unpackedSize));
  if (!image) return kOutOfMemory;
  uLongf imageSize = unpackedSize;
  const int z = uncompress(image, &imageSize, payload, payloadSize);
  if (z != Z_OK) {
    platform::Free(image);
    if (z == Z_MEM_ERROR) return kOutOfMemory;
    if (z == Z_BUF_ERROR || z == Z_DATA_ERROR) return kInvalidArg;
    return kFail;
  }
  // The stream may end before unpackedSize: the image is what zlib produced.
  const ResultCode result = target->Serialize(false, image, static_cast<std::uint32_t>(imageSize), nullptr, false);
  platform::Free(image);
  return result;
#endif
}

ResultCode LoadPackedFile(Serializable* target, const char* path) {
  if (!target || !path) return kNullPointer;
  platform::InputFile file;
  if (!file.Open(path)) return kFail;
  const std::int64_t length = file.Length();
  // This bound also makes the narrowing to 32 bits below lossless.
  if (length < 0 || length > static_cast<std::int64_t>(kMaxUnpackedBytes)) return kFail;
  const auto size = static_cast<std::uint32_t>(length);
  auto* block = static_cast<std::uint8_t*>(platform::Allocate(size));
  if (!block) return kOutOfMemory;
  const std::size_t got = file.Read(block, size);
  file.Close();
  if (got != size) {
    platform::Free(block);
    return kFail;
  }
  const ResultCode result = UnpackAsset(target, block, size);
  platform::Free(block);
  return result;
}

ResultCode LoadPackedResource(Serializable* target, const char* name) {
  if (!target || !name) return kNullPointer;
  const std::uint8_t* data = nullptr;
  std::uint32_t size = 0;
  // The bytes are used in place and not freed here, unlike the block of LoadPackedFile.
  if (Failed(platform::FindPackedResource(name, &data, &size))) return kFail;
  return UnpackAsset(target, data, size);
}
