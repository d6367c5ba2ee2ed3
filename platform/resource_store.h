#pragma once
// Read-only named blocks of bytes built into the executable: the packed
// assets. Names are compared without regard to case, under the type name
// "RT_RCDATA". On Windows these are the executable's own resources; natively
// a table generated at build time from the files in resources/.
//
// An executable gets the assets by calling the CMake function
// frostel_embed_assets(target) (resources/CMakeLists.txt).
#include <cstdint>

#include "platform/result.h"

namespace platform {

// The type name every packed asset is stored under.
constexpr const char kPackedResourceType[] = "RT_RCDATA";

// On success *data points at the resource's bytes, valid and unchanged for
// the life of the process, and *size holds their count. kNullPointer without
// name, data or size; kFail when the resource is missing or its bytes cannot
// be had.
ResultCode FindPackedResource(const char* name, const std::uint8_t** data, std::uint32_t* size);

}  // namespace platform
