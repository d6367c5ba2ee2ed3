/*
 * Copies state between objects through their own image: the source is measured, written to a
 * temporary block and read back by the receiver, whose Serialize must therefore accept the
 * source's layout.
 */
#include "assets/serializable.h"

#include "platform/memory.h"

ResultCode Serializable::AssignFrom(Serializable& source) {
  std::int32_t size = 0;
  // Measuring adds to size, hence its start at 0.
  source.Serialize(true, nullptr, 0, &size, true);
  const std::uint32_t blockSize = static_cast<std::uint32_t>(size);
  auto* block = static_cast<std::uint8_t*>(platform::Allocate(blockSize));
  if (!block) return kOutOfMemory;
  if (Failed(source.Serialize(true, block, blockSize, nullptr, false))) {
    platform::Free(block);
    return kFail;
  }
  const ResultCode result = Serialize(false, block, blockSize, nullptr, false);
  platform::Free(block);
  return result;
}

ResultCode Serializable::Serialize(bool, std::uint8_t*, std::uint32_t, std::int32_t*, bool) { return kNotImplemented; }
