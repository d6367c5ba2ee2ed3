#pragma once
// Little-endian fields of the asset images, read and written at any
// alignment.
#include <cstdint>
#include <cstring>

inline std::int32_t ReadInt32(const std::uint8_t* p) {
  const std::uint32_t u = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                          (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  std::int32_t v;
  std::memcpy(&v, &u, 4);
  return v;
}

inline std::uint32_t ReadUint32(const std::uint8_t* p) { return static_cast<std::uint32_t>(ReadInt32(p)); }

inline std::uint16_t ReadUint16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

inline void WriteInt32(std::uint8_t* p, std::int32_t v) {
  std::uint32_t u;
  std::memcpy(&u, &v, 4);
  p[0] = static_cast<std::uint8_t>(u);
  p[1] = static_cast<std::uint8_t>(u >> 8);
  p[2] = static_cast<std::uint8_t>(u >> 16);
  p[3] = static_cast<std::uint8_t>(u >> 24);
}

// Adds an image size to a caller's running total, when there is one.
inline void AddImageSize(std::int32_t* ioSize, std::uint64_t size) {
  if (ioSize) {
    *ioSize = static_cast<std::int32_t>(static_cast<std::uint32_t>(*ioSize) + static_cast<std::uint32_t>(size));
  }
}
