#pragma once
// Growable array of plain fixed-size elements that serializes itself.
//
// Image layout (32-bit little-endian integers):
//   0  capacity
//   4  growStep
//   8  count
//   12 the first `count` elements, bytes as held (only when capacity > 0)
//
// Elements are moved bytewise; the array never constructs or destroys them,
// and an array of pointers does not own what they point to.
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "assets/bytes.h"
#include "assets/serializable.h"
#include "platform/memory.h"

// The most storage an array image may ask for. Real images are a few
// kilobytes; the bound keeps a few damaged bytes from claiming gigabytes.
constexpr std::uint64_t kMaxSerialArrayBytes = 16u * 1024u * 1024u;

constexpr std::uint32_t kSerialArrayHeaderBytes = 12;

template <typename T>
class SerialArray : public Serializable {
  static_assert(std::is_trivially_copyable<T>::value, "SerialArray holds plain data only");

 public:
  T* items = nullptr;
  std::int32_t count = 0;
  std::int32_t capacity = 0;
  std::int32_t growStep = 4;

  SerialArray() = default;
  SerialArray(const SerialArray&) = delete;
  SerialArray& operator=(const SerialArray&) = delete;
  virtual ~SerialArray() { platform::Free(items); }

  // Size of the image this array writes.
  std::uint32_t ImageSize() const {
    if (capacity <= 0) return kSerialArrayHeaderBytes;
    return kSerialArrayHeaderBytes + static_cast<std::uint32_t>(count) * static_cast<std::uint32_t>(sizeof(T));
  }

  // Reading refuses, with the array unchanged, an image that is shorter than
  // its header or its elements, whose count is negative or above its capacity,
  // or whose capacity would take more than kMaxSerialArrayBytes (kFail); a
  // failed allocation gives kOutOfMemory. Writing needs the whole image to fit
  // in `bufferSize`.
  ResultCode Serialize(bool write, std::uint8_t* buffer, std::uint32_t bufferSize, std::int32_t* ioSize,
                       bool measureOnly) override {
    if (measureOnly) {
      AddImageSize(ioSize, ImageSize());
      return kSuccess;
    }
    if (write) return WriteImage(buffer, bufferSize, ioSize);
    return ReadImage(buffer, bufferSize, ioSize);
  }

  // Reallocates to `newCapacity` elements (none for 0 or less). With
  // keepContents the first min(capacity, newCapacity) elements survive; new
  // elements are uninitialised. `count` is only lowered when it would
  // otherwise exceed the new capacity. If the storage cannot be had, the array
  // is left empty.
  void Resize(std::int32_t newCapacity, bool keepContents) {
    if (newCapacity <= 0) {
      Release();
      return;
    }
    const std::uint64_t bytes = static_cast<std::uint64_t>(newCapacity) * sizeof(T);
    T* fresh = bytes <= std::numeric_limits<std::size_t>::max()
                   ? static_cast<T*>(platform::Allocate(static_cast<std::size_t>(bytes)))
                   : nullptr;
    if (!fresh) {
      Release();
      return;
    }
    if (items && keepContents) {
      const std::int32_t kept = capacity < newCapacity ? capacity : newCapacity;
      if (kept > 0) std::memcpy(static_cast<void*>(fresh), items, static_cast<std::size_t>(kept) * sizeof(T));
    }
    platform::Free(items);
    items = fresh;
    capacity = newCapacity;
    if (count > capacity) count = capacity;
  }

  // Adds one element, growing the capacity by `growStep` when full. A grow
  // step below 1, or one that alone would ask for more than
  // kMaxSerialArrayBytes (both possible only from a damaged image), grows by
  // 4 instead.
  void Append(const T& element) {
    if (count >= capacity) {
      const bool usable = growStep > 0 && static_cast<std::uint64_t>(growStep) * sizeof(T) <= kMaxSerialArrayBytes;
      const std::int32_t step = usable ? growStep : 4;
      if (capacity > std::numeric_limits<std::int32_t>::max() - step) return;
      Resize(capacity + step, true);
      if (count >= capacity) return;
    }
    std::memcpy(static_cast<void*>(items + count), &element, sizeof(T));
    ++count;
  }

  void Release() {
    platform::Free(items);
    items = nullptr;
    count = 0;
    capacity = 0;
  }

 private:
  ResultCode WriteImage(std::uint8_t* buffer, std::uint32_t bufferSize, std::int32_t* ioSize) const {
    const std::uint32_t size = ImageSize();
    if (!buffer || bufferSize < size) return kFail;
    WriteInt32(buffer, capacity);
    WriteInt32(buffer + 4, growStep);
    WriteInt32(buffer + 8, count);
    if (capacity > 0 && count > 0) {
      std::memcpy(buffer + kSerialArrayHeaderBytes, items, static_cast<std::size_t>(count) * sizeof(T));
    }
    AddImageSize(ioSize, size);
    return kSuccess;
  }

  ResultCode ReadImage(const std::uint8_t* buffer, std::uint32_t bufferSize, std::int32_t* ioSize) {
    if (!buffer || bufferSize < kSerialArrayHeaderBytes) return kFail;
    const std::int32_t newCapacity = ReadInt32(buffer);
    const std::int32_t newGrowStep = ReadInt32(buffer + 4);
    const std::int32_t newCount = ReadInt32(buffer + 8);
    if (newCapacity <= 0) {
      // No elements travel with such an image.
      Release();
      growStep = newGrowStep;
      AddImageSize(ioSize, kSerialArrayHeaderBytes);
      return kSuccess;
    }
    if (newCount < 0 || newCount > newCapacity) return kFail;
    const std::uint64_t storageBytes = static_cast<std::uint64_t>(newCapacity) * sizeof(T);
    const std::uint64_t dataBytes = static_cast<std::uint64_t>(newCount) * sizeof(T);
    if (storageBytes > kMaxSerialArrayBytes) return kFail;
    if (kSerialArrayHeaderBytes + dataBytes > bufferSize) return kFail;
    T* fresh = static_cast<T*>(platform::Allocate(static_cast<std::size_t>(storageBytes)));
    if (!fresh) return kOutOfMemory;
    if (dataBytes > 0)
      std::memcpy(static_cast<void*>(fresh), buffer + kSerialArrayHeaderBytes, static_cast<std::size_t>(dataBytes));
    platform::Free(items);
    items = fresh;
    capacity = newCapacity;
    growStep = newGrowStep;
    count = newCount;
    AddImageSize(ioSize, kSerialArrayHeaderBytes + dataBytes);
    return kSuccess;
  }
};
