#include "app/settings_codec.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

void FormatValueName(int group, int index, char* out) { std::snprintf(out, 16, "%03d_%03d", group, index); }

bool DecodeInteger(platform::SettingKind kind, const std::uint8_t* data, std::uint32_t size, std::int32_t* out) {
  if (kind != platform::SettingKind::Integer || size != 4 || !data) return false;
  std::memcpy(out, data, 4);
  return true;
}

float HundredthsToFloat(std::int32_t hundredths) { return static_cast<float>(static_cast<float>(hundredths) * 0.01f); }

bool DecodeHundredths(platform::SettingKind kind, const std::uint8_t* data, std::uint32_t size, float* out) {
  std::int32_t n = 0;
  if (!DecodeInteger(kind, data, size, &n)) return false;
  *out = HundredthsToFloat(n);
  return true;
}

std::int32_t EncodeHundredths(float value) {
  if (std::isnan(value)) return 0;
  const double scaled = static_cast<double>(value) * 100.0;
  if (scaled >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (scaled <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  const std::int64_t nearest = std::llround(scaled);
  // Prefer, among the whole numbers next to it, one that loads back as this
  // very float: then a loaded value is saved unchanged.
  std::int64_t best = nearest;
  double bestDistance = -1.0;
  auto consider = [&](std::int64_t n) {
    if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max()) return;
    if (HundredthsToFloat(static_cast<std::int32_t>(n)) != value) return;
    const double distance = std::fabs(static_cast<double>(n) - scaled);
    if (bestDistance < 0.0 || distance < bestDistance) {
      best = n;
      bestDistance = distance;
    }
  };
  for (std::int64_t n = nearest - 2; n <= nearest + 2; ++n) consider(n);
  // Beyond about 167772552 hundredths a stored number is rounded to a float
  // coarser than one before it is scaled, so the numbers that load as this
  // float can lie further away: try those on the floats around it. Without
  // this, such a value drifts on every load and save until it settles.
  if (bestDistance < 0.0) {
    float below = static_cast<float>(scaled);
    float above = below;
    consider(std::llround(below));
    for (int step = 0; step < 4; ++step) {
      below = std::nextafter(below, -std::numeric_limits<float>::infinity());
      above = std::nextafter(above, std::numeric_limits<float>::infinity());
      consider(std::llround(below));
      consider(std::llround(above));
    }
  }
  return static_cast<std::int32_t>(best);
}

bool DecodeText(platform::SettingKind kind, const std::uint8_t* data, std::uint32_t size, char* out,
                std::uint32_t outSize) {
  if (kind != platform::SettingKind::Text || outSize == 0 || (!data && size != 0)) return false;
  std::uint32_t length = 0;
  while (length < size && data[length] != 0) ++length;
  if (length > outSize - 1) return false;
  if (length) std::memcpy(out, data, length);
  out[length] = '\0';
  return true;
}

namespace {
// A signed decimal number as %d reads one (leading blanks, optional sign),
// refusing anything outside the 32-bit range.
bool ReadNumber(const char*& p, int* out) {
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  if (*p < '0' || *p > '9') return false;
  long long v = 0;
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + (*p++ - '0');
    if (v > 2147483648LL) return false;
  }
  if (negative) v = -v;
  if (v > 2147483647LL) return false;
  *out = static_cast<int>(v);
  return true;
}
}  // namespace

bool ParseResolution(const char* text, int* width, int* height, int* bitsPerPixel, int* refreshRate) {
  if (!text) return false;
  const char* p = text;
  int w, h, b, r;
  if (!ReadNumber(p, &w) || *p++ != 'x') return false;
  if (!ReadNumber(p, &h) || *p++ != 'x') return false;
  if (!ReadNumber(p, &b)) return false;
  // The blank in the format matches any run of white space, also none.
  if (!ReadNumber(p, &r)) return false;
  // Like the scanf format, four numbers are enough; the "Hz" is not checked.
  *width = w;
  *height = h;
  *bitsPerPixel = b;
  *refreshRate = r;
  return true;
}

void FormatResolution(int width, int height, int bitsPerPixel, int refreshRate, char* out, std::uint32_t outSize) {
  if (outSize == 0) return;
  std::snprintf(out, outSize, "%dx%dx%d %dHz", width, height, bitsPerPixel, refreshRate);
}
