/*
 * Paints the icon and turns pictures into the bytes of .ico and .bmp files, all in memory, leaving
 * the writing to the caller. PaintIcon tests sub-pixel samples against the segments from
 * FlakeSegments and averages them into straight RGBA. IconFile encodes each picture, through
 * BitmapImage below 256 pixels and EncodePng at 256, and then puts a directory in front whose
 * offsets must match the order of the images. Put16 and Put32 append the multi-byte header fields
 * low byte first.
 */
#include "tools/assetgen/icon.h"

#include <algorithm>
#include <cmath>

#include "tools/assetgen/geometry2d.h"

namespace assetgen {
namespace {

struct Segment {
  Vec2 a;
  Vec2 b;
};

// Projects p onto the segment and clamps the place to its ends, so that a point past an end is
// measured to that end and strokes get round caps. The two ends must differ, as the projection is
// divided by the squared length.
double SegmentDistance(Vec2 p, const Segment& s) {
  const Vec2 d = s.b - s.a;
  const double t = Clamp(Dot(p - s.a, d) / Dot(d, d), 0.0, 1.0);
  return Length(p - (s.a + d * t));
}

// The flake in a unit circle (y up): six arms, each with two pairs of
// branches; small icons keep fewer (`pairs`), so that the arms stay clear.
std::vector<Segment> FlakeSegments(int pairs) {
  std::vector<Segment> segments;
  for (int arm = 0; arm < 6; ++arm) {
    const double angle = kPi / 2 + arm * kPi / 3;
    const Vec2 tip = Polar(0.74, angle);
    segments.push_back({{0.0, 0.0}, tip});
    struct Branch {
      double along, length;
    };
    // Distance of the branch's foot from the centre, then the branch's length. `pairs` must not
    // exceed the two rows here; with one pair the inner, longer branches are kept.
    const Branch branches[] = {{0.40, 0.26}, {0.60, 0.15}};
    for (int k = 0; k < pairs; ++k) {
      const Vec2 base = Polar(branches[k].along, angle);
      for (int side = -1; side <= 1; side += 2) {
        segments.push_back({base, base + Polar(branches[k].length, angle + side * kPi / 3)});
      }
    }
  }
  return segments;
}

struct Rgba {
  double r, g, b, a;
};

}  // namespace

Picture PaintIcon(int size) {
  Picture picture(size, size, 4);
  const double pixel = 2.0 / size;  // one pixel in unit-circle lengths
  // 16 pixels gets bare arms, 24 one pair, 32 and above both.
  const std::vector<Segment> flake = FlakeSegments(size >= 32 ? 2 : size >= 24 ? 1 : 0);
  // Line half-width: thin on the big icon, at least half a pixel on small ones.
  const double halfWidth = std::max(0.045, 0.5 * pixel);
  // At 16 pixels a pixel is 0.125, so the rim is one pixel wide; at 48 a pixel is 0.042 and the
  // fixed 0.05 wins.
  const double rimWidth = std::max(0.05, 1.0 * pixel);
  // Half a pixel is left free at the border so that the smoothed edge of the disc is not cut off
  // flat.
  const double fieldRadius = 1.0 - 0.5 * pixel;
  constexpr int kSamples = 8;  // per side, so 64 per pixel
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      Rgba sum{0.0, 0.0, 0.0, 0.0};  // premultiplied
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const Vec2 p{(x + (sx + 0.5) / kSamples) * pixel - 1.0, 1.0 - (y + (sy + 0.5) / kSamples) * pixel};
          const double r = Length(p);
          if (r > fieldRadius) continue;
          Rgba c;
          double nearest = 1e9;
          for (const Segment& s : flake) nearest = std::min(nearest, SegmentDistance(p, s));
          if (nearest < halfWidth) {
            c = {0.96, 0.98, 1.0, 1.0};
          } else if (r > fieldRadius - rimWidth) {
            c = {0.05, 0.13, 0.36, 1.0};
          } else {
            // Lighter towards the upper left, as if lit from there.
            const double t = Clamp(0.5 * Length(p - Vec2{-0.35, 0.35}), 0.0, 1.0);
            c = {Mix(0.42, 0.10, t), Mix(0.68, 0.26, t), Mix(0.98, 0.66, t), 1.0};
          }
          sum.r += c.r;
          sum.g += c.g;
          sum.b += c.b;
          sum.a += 1.0;
        }
      }
      float* out = picture.At(x, y);
      const double n = kSamples * kSamples;
      out[3] = static_cast<float>(sum.a / n);
      // Colour is divided by the covered samples and not by all 64, which keeps it straight: with
      // 16 covered, alpha is 0.25 and the colour is the mean of those 16. A pixel with none stays
      // at the zeros it was created with, avoiding 0 / 0.
      if (sum.a > 0.0) {
        out[0] = static_cast<float>(sum.r / sum.a);
        out[1] = static_cast<float>(sum.g / sum.a);
        out[2] = static_cast<float>(sum.b / sum.a);
      }
    }
  }
  return picture;
}

namespace {

void Put16(std::vector<std::uint8_t>* out, unsigned v) {
  out->push_back(static_cast<std::uint8_t>(v & 0xFF));
  out->push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void Put32(std::vector<std::uint8_t>* out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// BITMAPINFOHEADER (height doubled: colour and mask), the BGRA rows bottom
// to top, then the 1-bit mask (set where fully transparent), rows padded to
// four bytes.
std::vector<std::uint8_t> BitmapImage(const Picture& picture) {
  const int size = picture.width;
  // Bits rounded up to whole 32-bit words: 24 pixels give 4 bytes a row, 48 give 8.
  const std::uint32_t maskStride = static_cast<std::uint32_t>((size + 31) / 32 * 4);
  const std::uint32_t colourBytes = static_cast<std::uint32_t>(size) * size * 4;
  std::vector<std::uint8_t> out;
  Put32(&out, 40);
  Put32(&out, static_cast<std::uint32_t>(size));
  Put32(&out, static_cast<std::uint32_t>(size * 2));
  Put16(&out, 1);
  Put16(&out, 32);
  Put32(&out, 0);  // BI_RGB
  // For 16 pixels: 1024 colour bytes and 16 mask rows of 4, together 1088.
  Put32(&out, colourBytes + maskStride * size);
  for (int i = 0; i < 4; ++i) Put32(&out, 0);
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < size; ++x) {
      const float* p = picture.At(x, y);
      out.push_back(ToByte(p[2]));
      out.push_back(ToByte(p[1]));
      out.push_back(ToByte(p[0]));
      out.push_back(ToByte(p[3]));
    }
  }
  for (int y = size - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(maskStride, 0);
    for (int x = 0; x < size; ++x) {
      // The leftmost pixel is the highest bit, so x = 10 sets 0x20 in byte 1. Testing the rounded
      // byte keeps the mask in step with the alpha written above.
      if (ToByte(picture.At(x, y)[3]) == 0) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> IconFile(const std::vector<Picture>& pictures, std::string* error) {
  std::vector<std::vector<std::uint8_t>> images;
  for (const Picture& picture : pictures) {
    if (picture.channels != 4 || picture.width != picture.height || picture.width < 1 || picture.width > 256) {
      *error = "an icon image must be square RGBA of 1 to 256 pixels";
      return {};
    }
    images.emplace_back();
    if (picture.width == 256) {
      if (!EncodePng(picture, &images.back())) {
        *error = "cannot encode the 256-pixel icon image";
        return {};
      }
    } else {
      images.back() = BitmapImage(picture);
    }
  }
  std::vector<std::uint8_t> out;
  Put16(&out, 0);
  Put16(&out, 1);  // icon
  Put16(&out, static_cast<unsigned>(images.size()));
  // Image data starts after the 6-byte header and 16 bytes per directory entry, at 86 for five
  // pictures.
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const int size = pictures[i].width;
    // A byte cannot hold 256; the format writes it as 0.
    out.push_back(static_cast<std::uint8_t>(size == 256 ? 0 : size));
    out.push_back(static_cast<std::uint8_t>(size == 256 ? 0 : size));
    out.push_back(0);  // no palette
    out.push_back(0);
    Put16(&out, 1);   // planes
    Put16(&out, 32);  // bits per pixel
    Put32(&out, static_cast<std::uint32_t>(images[i].size()));
    Put32(&out, offset);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const auto& image : images) out.insert(out.end(), image.begin(), image.end());
  return out;
}

std::vector<std::uint8_t> BitmapFile(const Picture& picture, std::string* error) {
  if (picture.channels != 3 || picture.width < 1 || picture.height < 1 || picture.width > 4096 ||
      picture.height > 4096) {
    *error = "a bitmap file's picture must be RGB of 1 to 4096 pixels each way";
    return {};
  }
  // Rows are padded to four bytes: 5 pixels take 15 bytes and are stored in 16, while 164 take 492
  // and need none.
  const std::uint32_t stride = static_cast<std::uint32_t>((picture.width * 3 + 3) / 4 * 4);
  const std::uint32_t pixelBytes = stride * static_cast<std::uint32_t>(picture.height);
  std::vector<std::uint8_t> out;
  // BITMAPFILEHEADER, then BITMAPINFOHEADER: 24 bits, BI_RGB, rows bottom
  // to top, no resolution (so no rounding of one either).
  out.push_back('B');
  out.push_back('M');
  Put32(&out, 14 + 40 + pixelBytes);
  Put32(&out, 0);
  Put32(&out, 14 + 40);
  Put32(&out, 40);
  Put32(&out, static_cast<std::uint32_t>(picture.width));
  Put32(&out, static_cast<std::uint32_t>(picture.height));
  Put16(&out, 1);
  Put16(&out, 24);
  Put32(&out, 0);
  Put32(&out, pixelBytes);
  for (int i = 0; i < 4; ++i) Put32(&out, 0);
  for (int y = picture.height - 1; y >= 0; --y) {
    for (int x = 0; x < picture.width; ++x) {
      const float* p = picture.At(x, y);
      out.push_back(ToByte(p[2]));
      out.push_back(ToByte(p[1]));
      out.push_back(ToByte(p[0]));
    }
    for (std::uint32_t pad = static_cast<std::uint32_t>(picture.width) * 3; pad < stride; ++pad) out.push_back(0);
  }
  return out;
}

}  // namespace assetgen
