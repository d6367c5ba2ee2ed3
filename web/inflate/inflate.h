#pragma once
// Inflating a zlib stream (RFC 1950 around RFC 1951's deflate), for the web
// build, where there is no zlib library: the packed assets are the only
// compressed data it reads. Stored, fixed and dynamic Huffman blocks; no
// preset dictionary. Every read and write is bounds-checked, so damaged
// input gives an error and never reads or writes past either buffer.
#include <cstddef>
#include <cstdint>

namespace inflater {

enum class Status {
  Ok,
  // The output buffer is full before the stream ends.
  OutputFull,
  // Not a zlib stream, a damaged block, or a wrong checksum; also a stream
  // cut short.
  Damaged,
};

// Inflates the zlib stream in `in` into `out`; `*written` is the bytes
// produced (on success: the whole stream's).
Status InflateZlib(std::uint8_t* out, std::size_t outSize, const std::uint8_t* in, std::size_t inSize,
                   std::size_t* written);

}  // namespace inflater
