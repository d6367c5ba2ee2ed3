#pragma once
// One image in memory, ready to upload to OpenGL.
//
// Image layout (little-endian, fields unaligned):
//   0  'G' (0x47)        signature
//   1  1                 version (0 and 1 are read)
//   2  width             int32
//   6  height            int32
//   10 bytesPerPixel     int32
//   14 fileName          16 bytes as held
//   30 pixels            width * height * bytesPerPixel bytes
//
// Pixels run bottom row first; within a pixel the bytes are blue, green, red
// and, with 4 bytes per pixel, alpha.
#include <cstdint>

#include "assets/serializable.h"
#include "platform/result.h"

constexpr std::uint32_t kTextureHeaderBytes = 30;
// Names inside assets are 16-byte fields padded with zero bytes; a 16-character
// name fills the field and has no terminator.
constexpr int kAssetNameBytes = 16;
// Longest path LoadBitmap opens. The alpha companion of a path is two
// characters longer, so paths of up to 253 characters find theirs.
constexpr int kMaxBitmapPathChars = 255;

// Copies the first 16 characters of `text` into a name field, padding it with
// zero bytes.
void CopyAssetName(char (&field)[kAssetNameBytes], const char* text);

class Texture final : public Serializable {
 public:
  std::int32_t width = 0;
  std::int32_t height = 0;
  // 3 for blue, green, red; 4 with alpha after them.
  std::int32_t bytesPerPixel = 0;
  // width * height * bytesPerPixel bytes from platform::Allocate, or null.
  std::uint8_t* pixels = nullptr;
  // OpenGL texture object holding the uploaded image; 0 when not uploaded.
  std::uint32_t glName = 0;
  // Set when the pixels must be uploaded again; the device clears it.
  bool dirty = true;
  // Uploaded as one luminance channel (the first byte of each 3-byte pixel)
  // instead of red, green and blue: for grey images, a third of the texels
  // to read. Set by the drawing code (mark the texture dirty with it); not
  // stored.
  bool luminance = false;
  char fileName[kAssetNameBytes] = {};

  Texture() = default;
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;
  // Frees the pixels; the OpenGL texture object ends with its context.
  ~Texture();

  // Writes, reads or measures the image above. Reading refuses with kFail and
  // leaves the texture unchanged: a signature other than 'G', a version above
  // 1, negative sizes, a pixel depth other than 3 or 4 for a non-empty image,
  // or pixels that run past `bufferSize`. A failed pixel allocation gives
  // kOutOfMemory with the sizes read and no pixels. Writing needs the whole
  // image to fit in `bufferSize`.
  ResultCode Serialize(bool write, std::uint8_t* buffer, std::uint32_t bufferSize, std::int32_t* ioSize,
                       bool measureOnly) override;

  // Imports an uncompressed 24- or 32-bit Windows bitmap (rows padded to four
  // bytes, bottom-up or top-down) as tight bottom-up rows. The name part of
  // the path (from its last separator) goes into fileName, cut to 16
  // characters with a warning box when longer. Unless isAlphaMap, an alpha
  // map "<path minus extension>_a.<extension>" beside the file is applied,
  // and a path containing "-a" takes its alpha from its own blue bytes.
  // kNullPointer without a path; kFail for a path longer than
  // kMaxBitmapPathChars or a file that cannot be opened (texture unchanged) or that is not such a bitmap (texture
  // empty); kOutOfMemory when the pixels cannot be had (texture empty).
  ResultCode LoadBitmap(const char* path, bool isAlphaMap);

  // Turns this 3-byte texture into a 4-byte one whose alpha is the first
  // (blue) byte of each pixel of the bitmap at `path`, which must have the
  // same size. On failure the texture is unchanged: the alpha bitmap's
  // LoadBitmap result, kFail for another size or pixel depth, kOutOfMemory.
  ResultCode ApplyAlphaMap(const char* path);

  // Bytes the pixel block holds for the current sizes; 0 for an empty or
  // inconsistent texture.
  std::uint32_t PixelBytes() const;

  // The pixels in red, green, blue (and alpha) order, rows bottom-up as
  // held, into `out`: what a device without BGR uploads takes (OpenGL ES).
  // kFail for a texture without a sound image (no pixels, a depth other
  // than 3 or 4, sizes PixelBytes cannot vouch for) or an `out` of fewer
  // than PixelBytes() bytes; nothing is written then.
  ResultCode CopyRgbPixels(std::uint8_t* out, std::uint32_t outSize) const;

  // Back to a new texture's state except fileName: no pixels, sizes 0,
  // glName 0, dirty set.
  void Clear();
};
