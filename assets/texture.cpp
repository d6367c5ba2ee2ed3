#include "assets/texture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "assets/bytes.h"
#include "platform/file.h"
#include "platform/memory.h"
#include "platform/message_box.h"

namespace {

constexpr std::uint8_t kTextureSignature = 'G';
constexpr std::int8_t kTextureVersion = 1;

// The largest pixel block a texture takes from an image or a bitmap. The
// biggest built-in texture holds 256 KiB; the bound keeps a damaged header
// from claiming gigabytes.
constexpr std::uint64_t kMaxTexturePixelBytes = 64u * 1024u * 1024u;

// Pixel bytes for the given sizes, or -1 when they are negative or too large.
std::int64_t PixelBytesFor(std::int32_t width, std::int32_t height, std::int32_t bytesPerPixel) {
  if (width < 0 || height < 0 || bytesPerPixel < 0) return -1;
  const std::uint64_t bytes = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) *
                              static_cast<std::uint64_t>(bytesPerPixel);
  // Each factor is below 2^31, so the product cannot wrap a 64-bit value.
  if (bytes > kMaxTexturePixelBytes) return -1;
  return static_cast<std::int64_t>(bytes);
}

// Windows bitmap file: a 14-byte file header, then an information header of
// at least 40 bytes (BITMAPINFOHEADER or a later version), then optional
// colour masks or a colour table, then the rows at the pixel data offset.
constexpr std::uint32_t kFileHeaderBytes = 14;
constexpr std::uint32_t kInfoHeaderBytes = 40;
constexpr std::uint32_t kCompressionRgb = 0;
constexpr std::uint32_t kCompressionBitfields = 3;

// The colour masks of BI_BITFIELDS, right after the 40 bytes of a
// BITMAPINFOHEADER and inside the later headers: the same offset in both.
constexpr std::uint32_t kMasksOffset = 40;
constexpr std::uint32_t kMasksBytes = 12;

// The most the import reads between the file header and the rows: the
// information header (124 bytes at most), masks and a colour table of 256
// entries take about 1.2 KiB. A larger gap is refused: read in one block, a
// pixel offset near 4 GiB in a sparse file would cost gigabytes.
constexpr std::uint32_t kMaxHeaderBlockBytes = 16u * 1024u;

// The name a texture keeps: from the last separator before the final
// character (included) to the end; the whole path when it has none.
const char* NamePart(const char* path, std::size_t length) {
  if (length < 2) return path;
  std::size_t i = length - 2;
  while (i > 0 && path[i] != '\\' && path[i] != '/') --i;
  return path + i;
}

}  // namespace

void CopyAssetName(char (&field)[kAssetNameBytes], const char* text) {
  std::size_t i = 0;
  for (; i < sizeof field && text[i] != '\0'; ++i) field[i] = text[i];
  for (; i < sizeof field; ++i) field[i] = '\0';
}

Texture::~Texture() { platform::Free(pixels); }

std::uint32_t Texture::PixelBytes() const {
  const std::int64_t bytes = PixelBytesFor(width, height, bytesPerPixel);
  return bytes < 0 ? 0u : static_cast<std::uint32_t>(bytes);
}

ResultCode Texture::CopyRgbPixels(std::uint8_t* out, std::uint32_t outSize) const {
  const std::uint32_t bytes = PixelBytes();
  if (bytesPerPixel != 3 && bytesPerPixel != 4) return kFail;
  if (!pixels || !out || bytes == 0 || outSize < bytes) return kFail;
  const std::uint32_t step = static_cast<std::uint32_t>(bytesPerPixel);
  for (std::uint32_t i = 0; i < bytes; i += step) {
    out[i] = pixels[i + 2];
    out[i + 1] = pixels[i + 1];
    out[i + 2] = pixels[i];
    if (step == 4) out[i + 3] = pixels[i + 3];
  }
  return kSuccess;
}

void Texture::Clear() {
  platform::Free(pixels);
  pixels = nullptr;
  width = 0;
  height = 0;
  bytesPerPixel = 0;
  glName = 0;
  dirty = true;
}

ResultCode Texture::Serialize(bool write, std::uint8_t* buffer, std::uint32_t bufferSize, std::int32_t* ioSize,
                              bool measureOnly) {
  if (measureOnly) {
    AddImageSize(ioSize, kTextureHeaderBytes + static_cast<std::uint64_t>(PixelBytes()));
    return kSuccess;
  }

  if (write) {
    const std::int64_t pixelBytes = PixelBytesFor(width, height, bytesPerPixel);
    if (pixelBytes < 0 || (pixelBytes > 0 && !pixels)) return kFail;
    const std::uint64_t size = kTextureHeaderBytes + static_cast<std::uint64_t>(pixelBytes);
    if (!buffer || bufferSize < size) return kFail;
    buffer[0] = kTextureSignature;
    buffer[1] = static_cast<std::uint8_t>(kTextureVersion);
    WriteInt32(buffer + 2, width);
    WriteInt32(buffer + 6, height);
    WriteInt32(buffer + 10, bytesPerPixel);
    std::memcpy(buffer + 14, fileName, kAssetNameBytes);
    if (pixelBytes > 0) std::memcpy(buffer + kTextureHeaderBytes, pixels, static_cast<std::size_t>(pixelBytes));
    AddImageSize(ioSize, size);
    return kSuccess;
  }

  // Reading: everything is checked before the texture changes.
  if (!buffer || bufferSize < kTextureHeaderBytes) return kFail;
  if (buffer[0] != kTextureSignature || static_cast<std::int8_t>(buffer[1]) > kTextureVersion) return kFail;
  const std::int32_t newWidth = ReadInt32(buffer + 2);
  const std::int32_t newHeight = ReadInt32(buffer + 6);
  const std::int32_t newBytesPerPixel = ReadInt32(buffer + 10);
  const std::int64_t pixelBytes = PixelBytesFor(newWidth, newHeight, newBytesPerPixel);
  if (pixelBytes < 0) return kFail;
  // The device uploads blue-green-red and blue-green-red-alpha pixels only.
  if (pixelBytes > 0 && newBytesPerPixel != 3 && newBytesPerPixel != 4) return kFail;
  if (static_cast<std::uint64_t>(pixelBytes) > bufferSize - kTextureHeaderBytes) return kFail;

  Clear();
  width = newWidth;
  height = newHeight;
  bytesPerPixel = newBytesPerPixel;
  std::memcpy(fileName, buffer + 14, kAssetNameBytes);
  pixels = static_cast<std::uint8_t*>(platform::Allocate(static_cast<std::size_t>(pixelBytes)));
  if (!pixels) return kOutOfMemory;
  if (pixelBytes > 0) std::memcpy(pixels, buffer + kTextureHeaderBytes, static_cast<std::size_t>(pixelBytes));
  AddImageSize(ioSize, kTextureHeaderBytes + static_cast<std::uint64_t>(pixelBytes));
  return kSuccess;
}

namespace {

// What the information header says about the rows.
struct BitmapRows {
  std::int32_t width = 0;
  std::int32_t rows = 0;
  std::int32_t bytesPerPixel = 0;
  bool topDown = false;
  std::int64_t pixelBytes = 0;
  // Stored rows are padded to four bytes; the texture holds them tight.
  std::uint64_t rowBytes = 0;
  std::uint64_t storedRowBytes = 0;
};

// The file header: the signature, and where the rows start.
ResultCode ReadBitmapFileHeader(platform::InputFile& file, std::int64_t fileLength, std::uint32_t* pixelOffset) {
  std::uint8_t fileHeader[kFileHeaderBytes];
  if (file.Read(fileHeader, sizeof fileHeader) != sizeof fileHeader) return kFail;
  if (ReadUint16(fileHeader) != 0x4D42) return kFail;  // "BM"
  *pixelOffset = ReadUint32(fileHeader + 10);
  // The rows start after the information header and end inside the file.
  if (*pixelOffset < kFileHeaderBytes + kInfoHeaderBytes || *pixelOffset > static_cast<std::uint64_t>(fileLength)) {
    return kFail;
  }
  return kSuccess;
}

// The information header and whatever follows it up to the rows, checked
// against what the texture can hold and what the file has.
ResultCode ReadBitmapInfo(platform::InputFile& file, std::int64_t fileLength, std::uint32_t pixelOffset,
                          BitmapRows* out) {
  const std::uint32_t blockSize = pixelOffset - kFileHeaderBytes;
  if (blockSize > kMaxHeaderBlockBytes) return kFail;
  auto* block = static_cast<std::uint8_t*>(platform::Allocate(blockSize));
  if (!block) return kOutOfMemory;
  if (file.Read(block, blockSize) != blockSize) {
    platform::Free(block);
    return kFail;
  }
  const std::uint32_t infoSize = ReadUint32(block);
  const std::int32_t bmpWidth = ReadInt32(block + 4);
  const std::int32_t bmpHeight = ReadInt32(block + 8);
  const std::uint16_t planes = ReadUint16(block + 12);
  const std::uint16_t bits = ReadUint16(block + 14);
  const std::uint32_t compression = ReadUint32(block + 16);
  const std::uint32_t imageSize = ReadUint32(block + 20);
  bool masksUsual = false;
  if (compression == kCompressionBitfields && blockSize >= kMasksOffset + kMasksBytes) {
    // Red, green, blue masks that describe the plain BI_RGB byte order.
    masksUsual = ReadUint32(block + kMasksOffset) == 0x00FF0000u &&
                 ReadUint32(block + kMasksOffset + 4) == 0x0000FF00u &&
                 ReadUint32(block + kMasksOffset + 8) == 0x000000FFu;
  }
  platform::Free(block);

  // Only what the texture can hold: 24 or 32 bits of blue, green, red (and a
  // fourth byte), uncompressed, one plane. Palettes, 16 bits, run-length
  // compression and the old 12-byte header are refused.
  if (infoSize < kInfoHeaderBytes || infoSize > blockSize) return kFail;
  if (planes != 1 || (bits != 24 && bits != 32)) return kFail;
  if (compression != kCompressionRgb && !(compression == kCompressionBitfields && bits == 32 && masksUsual)) {
    return kFail;
  }
  // A negative height means rows stored top to bottom.
  if (bmpWidth <= 0 || bmpHeight == 0 || bmpHeight == std::numeric_limits<std::int32_t>::min()) return kFail;
  BitmapRows layout;
  layout.width = bmpWidth;
  layout.topDown = bmpHeight < 0;
  layout.rows = layout.topDown ? -bmpHeight : bmpHeight;
  layout.bytesPerPixel = bits / 8;
  layout.pixelBytes = PixelBytesFor(bmpWidth, layout.rows, layout.bytesPerPixel);
  if (layout.pixelBytes < 0) return kFail;

  layout.rowBytes = static_cast<std::uint64_t>(bmpWidth) * static_cast<std::uint64_t>(layout.bytesPerPixel);
  layout.storedRowBytes = (layout.rowBytes + 3u) / 4u * 4u;
  const std::uint64_t storedBytes = layout.storedRowBytes * static_cast<std::uint64_t>(layout.rows);
  const std::uint64_t bytesAfterOffset = static_cast<std::uint64_t>(fileLength) - pixelOffset;
  // An image size of 0 means "as the rows need"; a given one must hold them
  // and fit in the file.
  if (imageSize != 0 && (imageSize < storedBytes || imageSize > bytesAfterOffset)) return kFail;
  if (storedBytes > bytesAfterOffset) return kFail;
  *out = layout;
  return kSuccess;
}

// The stored rows into pixels (layout.pixelBytes), bottom row first. They
// are read in blocks of whole rows (about 64 KiB, at least one row) and
// repacked from there: one read per row would make a tall, narrow bitmap
// take seconds.
ResultCode ReadBitmapRows(platform::InputFile& file, const BitmapRows& layout, std::uint8_t* pixels) {
  const std::int32_t rows = layout.rows;
  const std::size_t tightRow = static_cast<std::size_t>(layout.rowBytes);
  const std::size_t storedRow = static_cast<std::size_t>(layout.storedRowBytes);
  const std::size_t rowsPerBlock = std::max<std::size_t>(1, std::min<std::size_t>(65536 / storedRow, rows));
  auto* rowBlock = static_cast<std::uint8_t*>(platform::Allocate(rowsPerBlock * storedRow));
  if (!rowBlock) return kOutOfMemory;
  for (std::int32_t first = 0; first < rows;) {
    const std::size_t count = std::min<std::size_t>(rowsPerBlock, static_cast<std::size_t>(rows - first));
    if (file.Read(rowBlock, count * storedRow) != count * storedRow) {
      platform::Free(rowBlock);
      return kFail;
    }
    for (std::size_t i = 0; i < count; ++i) {
      const std::int32_t r = first + static_cast<std::int32_t>(i);
      const std::int32_t row = layout.topDown ? rows - 1 - r : r;
      std::memcpy(pixels + static_cast<std::size_t>(row) * tightRow, rowBlock + i * storedRow, tightRow);
    }
    first += static_cast<std::int32_t>(count);
  }
  platform::Free(rowBlock);
  return kSuccess;
}

void WarnIfNameTooLong(const char* name) {
  if (std::strlen(name) <= static_cast<std::size_t>(kAssetNameBytes)) return;
  const char* shown = (name[0] == '\\' || name[0] == '/') ? name + 1 : name;
  char text[kMaxBitmapPathChars + 64];
  std::snprintf(text, sizeof text, "Texture file name %s is over 16 characters.", shown);
  platform::ShowMessageBox(nullptr, text, "Warning", platform::kMessageBoxOk);
}

}  // namespace

ResultCode Texture::LoadBitmap(const char* path, bool isAlphaMap) {
  if (!path) return kNullPointer;
  const std::size_t pathLength = std::strlen(path);
  if (pathLength > static_cast<std::size_t>(kMaxBitmapPathChars)) return kFail;

  platform::InputFile file;
  if (!file.Open(path)) return kFail;
  Clear();
  std::memset(fileName, 0, sizeof fileName);

  const std::int64_t fileLength = file.Length();
  if (fileLength < 0) return kFail;
  std::uint32_t pixelOffset = 0;
  ResultCode result = ReadBitmapFileHeader(file, fileLength, &pixelOffset);
  if (Failed(result)) return result;
  BitmapRows layout;
  result = ReadBitmapInfo(file, fileLength, pixelOffset, &layout);
  if (Failed(result)) return result;

  pixels = static_cast<std::uint8_t*>(platform::Allocate(static_cast<std::size_t>(layout.pixelBytes)));
  if (!pixels) return kOutOfMemory;
  result = ReadBitmapRows(file, layout, pixels);
  if (Failed(result)) {
    Clear();
    return result;
  }
  file.Close();
  width = layout.width;
  height = layout.rows;
  bytesPerPixel = layout.bytesPerPixel;

  const char* name = NamePart(path, pathLength);
  WarnIfNameTooLong(name);
  CopyAssetName(fileName, name);

  if (!isAlphaMap) {
    // The companion "<path minus its last four characters>_a.<last three>":
    // dir\snow.bmp -> dir\snow_a.bmp. A path too short for it, or too long
    // for the companion to be opened, has none.
    if (pathLength >= 4 && pathLength + 2 <= static_cast<std::size_t>(kMaxBitmapPathChars)) {
      char alphaPath[kMaxBitmapPathChars + 1];
      std::snprintf(alphaPath, sizeof alphaPath, "%.*s_a.%s", static_cast<int>(pathLength - 4), path,
                    path + pathLength - 3);
      ApplyAlphaMap(alphaPath);
    }
    // A "-a" image carries its alpha in its own blue bytes.
    if (std::strstr(path, "-a")) ApplyAlphaMap(path);
  }
  return kSuccess;
}

ResultCode Texture::ApplyAlphaMap(const char* path) {
  Texture alpha;
  const ResultCode loaded = alpha.LoadBitmap(path, true);
  if (Failed(loaded)) return loaded;
  if (alpha.width != width || alpha.height != height) return kFail;
  // Alpha goes onto blue-green-red pixels only; the alpha bitmap gives the
  // first (blue) byte of each of its pixels.
  if (bytesPerPixel != 3 || !pixels || (alpha.bytesPerPixel != 3 && alpha.bytesPerPixel != 4)) return kFail;
  const std::int64_t pixelCount = static_cast<std::int64_t>(width) * height;
  const std::int64_t newBytes = PixelBytesFor(width, height, 4);
  if (newBytes < 0) return kFail;
  auto* fresh = static_cast<std::uint8_t*>(platform::Allocate(static_cast<std::size_t>(newBytes)));
  if (!fresh) return kOutOfMemory;
  const std::size_t alphaStep = static_cast<std::size_t>(alpha.bytesPerPixel);
  for (std::int64_t i = 0; i < pixelCount; ++i) {
    const auto p = static_cast<std::size_t>(i);
    fresh[4 * p + 0] = pixels[3 * p + 0];
    fresh[4 * p + 1] = pixels[3 * p + 1];
    fresh[4 * p + 2] = pixels[3 * p + 2];
    fresh[4 * p + 3] = alpha.pixels[alphaStep * p];
  }
  platform::Free(pixels);
  pixels = fresh;
  bytesPerPixel = 4;
  glName = 0;
  return kSuccess;
}
