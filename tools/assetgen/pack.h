#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "assets/serializable.h"

namespace assetgen {

// The packed container of an object's image: 08 01 01 CC, the image size
// (little-endian 32 bits), then the image compressed by zlib at its default
// level. Empty and a message in `error` on failure.
std::vector<std::uint8_t> PackAsset(Serializable& object, std::string* error);

}  // namespace assetgen
