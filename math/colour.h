#pragma once
// Colour channels kept in bytes, as floats of 0..1.
#include <cstdint>

// 1/255 as a float (bit pattern 0x3B808081).
constexpr float kByteToUnit = 1.0f / 255.0f;

// The low byte of `value` as a channel: byte x 1/255.
inline float ByteToUnit(std::uint32_t value) { return static_cast<float>(value & 0xFFu) * kByteToUnit; }
