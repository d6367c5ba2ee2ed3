/*
 * Converts between the float pictures and bytes: bottom-up BGR texture rows in both directions,
 * and PNG through libpng. The conversions to bytes go through ToByte. WritePng and EncodePng share
 * WritePicture, which makes the bytes, and WriteRows, which drives libpng; they differ in whether
 * a file or a vector receives the output.
 */
#include "tools/assetgen/picture.h"

#include <png.h>

#include <cmath>
#include <cstdio>

namespace assetgen {

std::uint8_t ToByte(float value) {
  // 0.5 becomes floor(127.5 + 0.5) = 128.
  const float scaled = std::floor(value * 255.0f + 0.5f);
  // Written as a negation so that NaN also gives 0 and does not reach the cast, where it would be
  // undefined.
  if (!(scaled > 0.0f)) return 0;
  if (scaled >= 255.0f) return 255;
  return static_cast<std::uint8_t>(scaled);
}

std::vector<std::uint8_t> TexturePixels(const Picture& picture) {
  const int out = picture.channels == 4 ? 4 : 3;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(picture.width) * picture.height * out);
  std::size_t k = 0;
  for (int y = picture.height - 1; y >= 0; --y) {
    for (int x = 0; x < picture.width; ++x) {
      const float* p = picture.At(x, y);
      if (picture.channels == 1) {
        const std::uint8_t v = ToByte(p[0]);
        bytes[k++] = v;
        bytes[k++] = v;
        bytes[k++] = v;
      } else {
        bytes[k++] = ToByte(p[2]);
        bytes[k++] = ToByte(p[1]);
        bytes[k++] = ToByte(p[0]);
        if (out == 4) bytes[k++] = ToByte(p[3]);
      }
    }
  }
  return bytes;
}

Picture PictureFromTexturePixels(const std::uint8_t* pixels, int width, int height, int bytesPerPixel) {
  Picture picture(width, height, bytesPerPixel == 4 ? 4 : 3);
  for (int row = 0; row < height; ++row) {
    const std::uint8_t* src = pixels + static_cast<std::size_t>(row) * width * bytesPerPixel;
    for (int x = 0; x < width; ++x) {
      // Source row 0 is the bottom one and lands at picture row height - 1.
      float* p = picture.At(x, height - 1 - row);
      p[0] = src[x * bytesPerPixel + 2] / 255.0f;
      p[1] = src[x * bytesPerPixel + 1] / 255.0f;
      p[2] = src[x * bytesPerPixel + 0] / 255.0f;
      if (bytesPerPixel == 4) p[3] = src[x * bytesPerPixel + 3] / 255.0f;
    }
  }
  return picture;
}

namespace {

// libpng reports errors by longjmp, so this part keeps no C++ objects alive.
// Writes to `file`, or with `file` null appends to `memory`.
void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* memory = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  memory->insert(memory->end(), data, data + length);
}

// Given to libpng because its own flush would treat the io pointer as a FILE, and here it is a
// vector.
void FlushNothing(png_structp) {}

bool WriteRows(std::FILE* file, std::vector<std::uint8_t>* memory, int width, int height, int colorType, int channels,
               const png_byte* data) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  // A libpng error in the calls below comes back here with a non-zero value; both structs are
  // freed and the caller sees false.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  if (file) {
    png_init_io(png, file);
  } else {
    png_set_write_fn(png, memory, AppendToVector, FlushNothing);
  }
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, colorType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  // Rows lie back to back without padding, so row y starts at y * width * channels.
  for (int y = 0; y < height; ++y) png_write_row(png, data + static_cast<std::size_t>(y) * width * channels);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

namespace {

bool WritePicture(std::FILE* file, std::vector<std::uint8_t>* memory, const Picture& picture) {
  // The byte buffer lives here, outside the function that longjmp returns to, so it is freed
  // normally when libpng fails.
  std::vector<png_byte> data(picture.values.size());
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = ToByte(picture.values[i]);
  const int colorType = picture.channels == 1   ? PNG_COLOR_TYPE_GRAY
                        : picture.channels == 3 ? PNG_COLOR_TYPE_RGB
                                                : PNG_COLOR_TYPE_RGBA;
  return WriteRows(file, memory, picture.width, picture.height, colorType, picture.channels, data.data());
}

}  // namespace

bool WritePng(const std::string& path, const Picture& picture) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = WritePicture(file, nullptr, picture);
  // The file is closed even when writing failed.
  return std::fclose(file) == 0 && written;
}

bool EncodePng(const Picture& picture, std::vector<std::uint8_t>* out) {
  // After a failure `out` may hold the start of a PNG, so callers must go by the result.
  out->clear();
  return WritePicture(nullptr, out, picture);
}

}  // namespace assetgen
