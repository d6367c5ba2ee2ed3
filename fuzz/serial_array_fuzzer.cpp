// The array image (capacity, grow step, count, elements) read into arrays of
// the element sizes the assets use: bytes, 32-bit floats and indices,
// pointers, and particle-sized records.
//
// A refused image leaves the array as it was; an accepted one holds storage
// for its whole capacity, consumed no more bytes than it was given, writes
// itself back byte for byte and can still grow.
#include <cstdint>
#include <cstring>
#include <vector>

#include "assets/serial_array.h"
#include "fuzz/fuzz_support.h"

namespace {

struct Record40 {
  std::uint8_t bytes[40];
};

template <typename T>
void ReadOne(const std::uint8_t* data, std::size_t size) {
  SerialArray<T> array;
  T filler;
  std::memset(&filler, 0x5A, sizeof(T));
  for (int i = 0; i < 3; ++i) array.Append(filler);
  const T* oldItems = array.items;
  const std::int32_t oldCount = array.count, oldCapacity = array.capacity, oldGrowStep = array.growStep;

  const auto bufferSize = static_cast<std::uint32_t>(size);
  std::int32_t consumed = 0;
  const ResultCode result = array.Serialize(false, const_cast<std::uint8_t*>(data), bufferSize, &consumed, false);
  if (Failed(result)) {
    FUZZ_CHECK(array.items == oldItems && array.count == oldCount && array.capacity == oldCapacity &&
               array.growStep == oldGrowStep);
    FUZZ_CHECK(consumed == 0);
    return;
  }
  FUZZ_CHECK(result == kSuccess);
  FUZZ_CHECK(array.count >= 0 && array.count <= array.capacity);
  FUZZ_CHECK(static_cast<std::uint64_t>(array.capacity) * sizeof(T) <= kMaxSerialArrayBytes);
  FUZZ_CHECK((array.capacity == 0) == (array.items == nullptr));
  const std::uint64_t expected =
      kSerialArrayHeaderBytes + (array.capacity > 0 ? static_cast<std::uint64_t>(array.count) * sizeof(T) : 0);
  FUZZ_CHECK(static_cast<std::uint64_t>(static_cast<std::uint32_t>(consumed)) == expected);
  FUZZ_CHECK(expected <= size);
  fuzz::CheckAddressable(array.items, static_cast<std::size_t>(array.capacity) * sizeof(T), "array storage");

  // Measured, written and compared with what was read.
  std::int32_t measured = 0;
  array.Serialize(true, nullptr, 0, &measured, true);
  FUZZ_CHECK(measured == consumed);
  std::vector<std::uint8_t> image(static_cast<std::size_t>(measured));
  std::int32_t written = 0;
  FUZZ_CHECK(array.Serialize(true, image.data(), static_cast<std::uint32_t>(image.size()), &written, false) ==
             kSuccess);
  FUZZ_CHECK(written == measured);
  if (array.capacity > 0) FUZZ_CHECK(std::memcmp(image.data(), data, image.size()) == 0);

  // Whatever grow step the image carried, appending stays bounded.
  const std::int32_t before = array.count;
  for (int i = 0; i < 5; ++i) array.Append(filler);
  FUZZ_CHECK(array.count <= array.capacity);
  FUZZ_CHECK(array.count == 0 || array.count >= before);
  fuzz::CheckAddressable(array.items, static_cast<std::size_t>(array.capacity) * sizeof(T), "array storage");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ReadOne<std::uint8_t>(data, size);
  ReadOne<float>(data, size);
  ReadOne<std::uint32_t>(data, size);
  ReadOne<std::uint64_t>(data, size);
  ReadOne<Record40>(data, size);
  return 0;
}
