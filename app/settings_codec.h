#pragma once
// How each setting is kept in the settings store, as pure functions: value
// names, integers, floats in hundredths, texts, and the display-mode text.
#include <cstdint>

#include "platform/settings_store.h"

// Longest text setting, without its NUL; text buffers are one byte longer.
constexpr std::uint32_t kMaxSettingTextLength = 255;
constexpr std::uint32_t kSettingTextBufferSize = kMaxSettingTextLength + 1;

// "%03d_%03d": group, then index. `out` must hold 16 bytes.
void FormatValueName(int group, int index, char* out);

// A stored integer: exactly a 32-bit integer value, nothing else.
bool DecodeInteger(platform::SettingKind kind, const std::uint8_t* data, std::uint32_t size, std::int32_t* out);

// A float kept as whole hundredths in an integer value; loads as n x 0.01f.
bool DecodeHundredths(platform::SettingKind kind, const std::uint8_t* data, std::uint32_t size, float* out);
float HundredthsToFloat(std::int32_t hundredths);

// The hundredths to store for a float. A float that was loaded from n
// hundredths is stored as n again, so load/save cycles never drift; values
// beyond the 32-bit range saturate and NaN stores 0.
std::int32_t EncodeHundredths(float value);

// A stored text: the characters up to the first NUL or the end of the data.
// Refused (false, `out` unchanged) unless it is a text value and the
// characters fit `outSize` - 1 bytes; on success `out` is NUL-terminated.
bool DecodeText(platform::SettingKind kind, const std::uint8_t* data, std::uint32_t size, char* out,
                std::uint32_t outSize);

// A display mode named "%dx%dx%d %dHz": width, height, bits per pixel and
// refresh rate. True when the four numbers are there, in that shape, and
// each fits a 32-bit integer (what follows the last number is not checked).
bool ParseResolution(const char* text, int* width, int* height, int* bitsPerPixel, int* refreshRate);

// The mode text for four numbers, cut to `outSize` - 1 characters.
void FormatResolution(int width, int height, int bitsPerPixel, int refreshRate, char* out, std::uint32_t outSize);
