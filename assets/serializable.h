#pragma once
// Objects that flatten themselves into byte buffers and read themselves back.
// The asset file formats are nothing but these images.
#include <cstdint>

#include "platform/result.h"

class Serializable {
 public:
  // Takes over the state of `source` by having it write its image into a
  // temporary block and reading that block back.
  virtual ResultCode AssignFrom(Serializable& source);

  // write true: writes the image at `buffer` (or, with measureOnly, only adds
  // its size to *ioSize). write false: replaces the state by the image at
  // `buffer`. `bufferSize` is the number of bytes at `buffer`; *ioSize, when
  // given, is increased by the image size, never overwritten.
  virtual ResultCode Serialize(bool write, std::uint8_t* buffer, std::uint32_t bufferSize, std::int32_t* ioSize,
                               bool measureOnly);

 protected:
  Serializable() = default;
  // Never destroyed through this base: every object is deleted as its own type.
  ~Serializable() = default;
};
