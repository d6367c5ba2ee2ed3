#pragma once
// The packed asset container: an eight-byte header, then a serialized image,
// normally zlib-compressed.
//
//   0  headerSize      offset of the payload (8 in every asset we make)
//   1  -               not read (1)
//   2  compressed      0: the payload is the image; otherwise a zlib stream
//   3  -               not read (0xCC)
//   4  unpackedSize    uint32, size of the image after decompression
//   headerSize .. end  the payload
//
// The container names no kind: the target's Serialize tests the image's own
// signature.
#include <cstdint>

#include "assets/serializable.h"
#include "platform/result.h"

constexpr std::uint32_t kPackedHeaderBytes = 8;
// Largest image a container may unpack to, and the largest container file
// read. The biggest built-in image is 262174 bytes; the bound keeps a few
// damaged bytes from claiming gigabytes.
constexpr std::uint32_t kMaxUnpackedBytes = 64u * 1024u * 1024u;
// deflate cannot do better than about 1032:1, so an unpackedSize above this
// multiple of the payload (plus a little slack) cannot be true.
constexpr std::uint32_t kMaxDeflateRatio = 1032;

// Unpacks the container at data[0, size) into `target`. The bytes are only
// read. kNullPointer without target or data; kFail for a container shorter
// than 8 bytes, a headerSize below 8 or past the end; kInvalidArg for an
// unpackedSize of 0 or one no payload of this size can hold, and for a
// damaged, truncated or oversized zlib stream; kOutOfMemory when the image
// block cannot be had; otherwise the target's own reading result. The image
// handed to the target is exactly as long as what zlib produced.
ResultCode UnpackAsset(Serializable* target, const std::uint8_t* data, std::uint32_t size);

// Reads a container file whole and unpacks it. kFail when the file cannot be
// opened, its length is unknown or above kMaxUnpackedBytes, or it reads
// short; kOutOfMemory when its bytes cannot be held.
ResultCode LoadPackedFile(Serializable* target, const char* path);

// Unpacks the built-in resource `name` (matched without case, type name
// "RT_RCDATA"). kFail when there is no such resource.
ResultCode LoadPackedResource(Serializable* target, const char* name);
