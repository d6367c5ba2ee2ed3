/*
 * Pins down the binary image of a growable array and the way its capacity and count behave. An
 * image is a 12-byte header of capacity, grow step and count, followed by the counted elements at
 * four bytes each. Writing takes two passes through the same method, one that measures and one
 * that fills the buffer; reading replaces the array, and copying between arrays goes through the
 * same image. The tests also fix what an array holds after damaged input or a failed allocation,
 * which differs between resizing and reading.
 */
#include "assets/serial_array.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "assets/bytes.h"
#include "platform/memory.h"

namespace {

// The first pass measures and adds to size, which therefore has to start at 0. The second writes
// into a buffer of exactly that length and must report the same number of bytes.
std::vector<std::uint8_t> ImageOf(SerialArray<float>& a) {
  std::int32_t size = 0;
  EXPECT_EQ(a.Serialize(true, nullptr, 0, &size, true), kSuccess);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  std::int32_t written = 0;
  EXPECT_EQ(a.Serialize(true, bytes.data(), static_cast<std::uint32_t>(bytes.size()), &written, false), kSuccess);
  EXPECT_EQ(written, size);
  return bytes;
}

// The extra bytes stand for element data and are filled with 0xAB. Their number is independent of
// count, so a header can promise more than follows: count 5 needs 20 bytes, and passing 19 leaves
// it one short.
std::vector<std::uint8_t> Header(std::int32_t capacity, std::int32_t growStep, std::int32_t count,
                                 std::size_t extraBytes = 0) {
  std::vector<std::uint8_t> b(12 + extraBytes, 0xAB);
  WriteInt32(b.data(), capacity);
  WriteInt32(b.data() + 4, growStep);
  WriteInt32(b.data() + 8, count);
  return b;
}

TEST(SerialArray, NewArrayIsEmptyAndWrites12Bytes) {
  SerialArray<float> a;
  EXPECT_EQ(a.items, nullptr);
  EXPECT_EQ(a.count, 0);
  EXPECT_EQ(a.capacity, 0);
  EXPECT_EQ(a.growStep, 4);
  const auto image = ImageOf(a);
  ASSERT_EQ(image.size(), 12u);
  EXPECT_EQ(ReadInt32(image.data()), 0);
  EXPECT_EQ(ReadInt32(image.data() + 4), 4);
  EXPECT_EQ(ReadInt32(image.data() + 8), 0);
}

TEST(SerialArray, ImageKeepsCapacityAndReadsBackExactly) {
  SerialArray<float> a;
  a.Resize(8, false);
  for (int i = 0; i < 5; ++i) a.items[i] = 1.5f * static_cast<float>(i);
  // Writing through items does not move count, so it is set by hand. The image then has 12 + 5 * 4
  // = 32 bytes: the three unused slots are recorded in the capacity but not written.
  a.count = 5;
  const auto image = ImageOf(a);
  ASSERT_EQ(image.size(), 32u);
  EXPECT_EQ(ReadInt32(image.data()), 8);
  EXPECT_EQ(ReadInt32(image.data() + 4), 4);
  EXPECT_EQ(ReadInt32(image.data() + 8), 5);

  SerialArray<std::uint32_t> b;  // any 4-byte element type reads it
  // Twenty elements beforehand make sure the read lowers both count and capacity instead of
  // filling up what is there.
  for (std::uint32_t i = 0; i < 20; ++i) b.Append(i);
  std::int32_t read = 0;
  ASSERT_EQ(b.Serialize(false, const_cast<std::uint8_t*>(image.data()), 32, &read, false), kSuccess);
  EXPECT_EQ(read, 32);
  EXPECT_EQ(b.capacity, 8);
  EXPECT_EQ(b.count, 5);
  EXPECT_EQ(b.growStep, 4);
  for (int i = 0; i < 5; ++i) {
    float f;
    // Copies the bits, since reading an integer element through a float pointer would break the
    // aliasing rules.
    std::memcpy(&f, &b.items[i], 4);
    EXPECT_EQ(f, 1.5f * static_cast<float>(i));
  }
}

TEST(SerialArray, MeasuringAddsToTheRunningTotal) {
  SerialArray<float> a;
  for (int i = 0; i < 7; ++i) a.Append(static_cast<float>(i));
  std::int32_t total = 100;
  a.Serialize(true, nullptr, 0, &total, true);
  // Seven elements sit in a capacity of 8, and the measured size follows the count: 100 + 12 + 28
  // = 140.
  EXPECT_EQ(total, 100 + 12 + 7 * 4);
  EXPECT_EQ(ImageOf(a).size(), 12u + 7u * 4u);
}

TEST(SerialArray, AppendGrowsByFour) {
  SerialArray<float> a;
  // Capacity moves when an append finds the array full: the fifth element takes it from 4 to 8,
  // the ninth from 8 to 12.
  const struct {
    int appended;
    int capacity;
  } steps[] = {{1, 4}, {4, 4}, {5, 8}, {8, 8}, {9, 12}, {13, 16}};
  int done = 0;
  for (const auto& s : steps) {
    while (done < s.appended) a.Append(static_cast<float>(done++));
    EXPECT_EQ(a.capacity, s.capacity) << "after " << s.appended;
    EXPECT_EQ(a.count, s.appended);
  }
  for (int i = 0; i < done; ++i) EXPECT_EQ(a.items[i], static_cast<float>(i));
}

TEST(SerialArray, ResizeRules) {
  SerialArray<float> a;
  for (int i = 0; i < 8; ++i) a.Append(static_cast<float>(i + 1));
  a.Resize(3, true);  // shrinking keeps the first three
  EXPECT_EQ(a.capacity, 3);
  EXPECT_EQ(a.count, 3);  // lowered: it may never exceed the capacity
  EXPECT_EQ(a.items[0], 1.0f);
  EXPECT_EQ(a.items[2], 3.0f);

  SerialArray<float> b;
  for (int i = 0; i < 4; ++i) b.Append(static_cast<float>(i + 10));
  b.Resize(10, true);  // growing keeps all four, count unchanged
  EXPECT_EQ(b.capacity, 10);
  EXPECT_EQ(b.count, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(b.items[i], static_cast<float>(i + 10));

  b.count = 2;
  b.Resize(6, false);  // no contents kept, count still unchanged
  EXPECT_EQ(b.capacity, 6);
  EXPECT_EQ(b.count, 2);

  b.Resize(0, true);
  EXPECT_EQ(b.items, nullptr);
  EXPECT_EQ(b.capacity, 0);
  EXPECT_EQ(b.count, 0);
  // A negative capacity is treated like 0.
  b.Resize(-5, false);
  EXPECT_EQ(b.capacity, 0);
}

TEST(SerialArray, ReadingReplacesEvenWithFewerElements) {
  SerialArray<float> small;
  small.Append(42.0f);
  const auto image = ImageOf(small);
  SerialArray<float> big;
  for (int i = 0; i < 30; ++i) big.Append(1.0f);
  ASSERT_EQ(big.Serialize(false, const_cast<std::uint8_t*>(image.data()), 16, nullptr, false), kSuccess);
  // Thirty appends had raised the capacity to 32; the image brings its own 4 along.
  EXPECT_EQ(big.capacity, 4);
  EXPECT_EQ(big.count, 1);
  EXPECT_EQ(big.items[0], 42.0f);

  // An image of capacity 0 or less leaves no elements behind.
  for (std::int32_t capacity : {0, -1}) {
    // Count 3 exceeds the capacity here and the read still succeeds, because a capacity of 0 or
    // less means an empty array whatever count says.
    auto empty = Header(capacity, 4, 3);
    ASSERT_EQ(big.Serialize(false, empty.data(), 12, nullptr, false), kSuccess);
    EXPECT_EQ(big.count, 0);
    EXPECT_EQ(big.capacity, 0);
    EXPECT_EQ(big.items, nullptr);
  }
}

TEST(SerialArray, DamagedImagesAreRefusedAndLeaveTheArrayAlone) {
  // In 32 bits 0x40000000 * 4 wraps to 0 and 0x40000001 * 4 to 4, so a byte size computed that way
  // would look tiny. The count of 3 over capacity 2 has its 12 bytes present, which leaves the
  // comparison with the capacity as the reason to refuse.
  const struct {
    const char* what;
    std::vector<std::uint8_t> image;
  } cases[] = {
      {"shorter than the header", std::vector<std::uint8_t>(11, 0)},
      {"count above capacity", Header(2, 4, 3, 12)},
      {"negative count", Header(4, 4, -1, 16)},
      {"elements past the buffer", Header(8, 4, 5, 19)},
      {"count of INT_MAX past the buffer", Header(0x7FFFFFFF, 4, 0x7FFFFFFF, 8)},
      {"capacity that asks for gigabytes", Header(0x40000000, 4, 1, 4)},
      {"byte size that wraps 32 bits", Header(0x40000001, 4, 0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SerialArray<float> a;
    a.Append(5.0f);
    a.Append(6.0f);
    std::int32_t size = 0;
    EXPECT_EQ(a.Serialize(false, const_cast<std::uint8_t*>(c.image.data()), static_cast<std::uint32_t>(c.image.size()),
                          &size, false),
              kFail);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(a.count, 2);
    EXPECT_EQ(a.capacity, 4);
    EXPECT_EQ(a.items[1], 6.0f);
  }
  SerialArray<float> a;
  EXPECT_EQ(a.Serialize(false, nullptr, 100, nullptr, false), kFail);
}

TEST(SerialArray, WritingNeverPassesTheBuffer) {
  SerialArray<float> a;
  for (int i = 0; i < 3; ++i) a.Append(1.0f);
  // The image needs 12 + 3 * 4 = 24 bytes, one more than this buffer holds.
  std::vector<std::uint8_t> small(23, 0);
  EXPECT_EQ(a.Serialize(true, small.data(), 23, nullptr, false), kFail);
  EXPECT_EQ(a.Serialize(true, nullptr, 24, nullptr, false), kFail);
}

TEST(SerialArray, ZeroGrowStepFromAnImageStillGrows) {
  auto image = Header(0, 0, 0);
  SerialArray<float> a;
  ASSERT_EQ(a.Serialize(false, image.data(), 12, nullptr, false), kSuccess);
  // The zero is kept as read, so growing cannot simply add growStep or the capacity would stay at
  // 0.
  EXPECT_EQ(a.growStep, 0);
  for (int i = 0; i < 6; ++i) a.Append(static_cast<float>(i));
  EXPECT_EQ(a.count, 6);
  EXPECT_GE(a.capacity, 6);
  EXPECT_EQ(a.items[5], 5.0f);
}

TEST(SerialArray, FailedAllocationsLeaveAConsistentArray) {
  SerialArray<float> a;
  a.Append(1.0f);
  platform::testing::FailAllocationAfter(0);
  // A failed resize gives up the old contents even though keeping them was asked for, and ends as
  // an empty array.
  a.Resize(100, true);
  EXPECT_EQ(a.capacity, 0);
  EXPECT_EQ(a.count, 0);
  EXPECT_EQ(a.items, nullptr);

  platform::testing::FailAllocationAfter(0);
  a.Append(2.0f);  // the growth fails: nothing written
  EXPECT_EQ(a.count, 0);

  // These appends must succeed without a disarming call, so the test counts on the failed growth
  // above having used up the armed failure.
  SerialArray<float> src;
  src.Append(3.0f);
  const auto image = ImageOf(src);
  SerialArray<float> b;
  b.Append(9.0f);
  platform::testing::FailAllocationAfter(0);
  EXPECT_EQ(b.Serialize(false, const_cast<std::uint8_t*>(image.data()), 16, nullptr, false), kOutOfMemory);
  // Unlike a resize, a read that cannot get its block leaves the old elements in place.
  EXPECT_EQ(b.count, 1);
  EXPECT_EQ(b.items[0], 9.0f);
  platform::testing::FailAllocationAfter(-1);
}

class NoSerializer : public Serializable {};

TEST(Serializable, BaseSerializerIsNotImplemented) {
  NoSerializer n;
  std::int32_t size = 7;
  EXPECT_EQ(n.Serialize(true, nullptr, 0, &size, true), kNotImplemented);
  EXPECT_EQ(size, 7);
}

TEST(Serializable, AssignFromCopiesThroughTheImage) {
  SerialArray<float> src;
  for (int i = 0; i < 6; ++i) src.Append(static_cast<float>(i) * 0.5f);
  SerialArray<float> dst;
  dst.Append(99.0f);
  ASSERT_EQ(dst.AssignFrom(src), kSuccess);
  EXPECT_EQ(dst.capacity, 8);
  EXPECT_EQ(dst.count, 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(dst.items[i], static_cast<float>(i) * 0.5f);
  EXPECT_NE(dst.items, src.items);
}

TEST(Serializable, AssignFromFailures) {
  SerialArray<float> dst;
  dst.Append(4.0f);
  NoSerializer none;
  // The source answers kNotImplemented, which the copy reports as kFail.
  EXPECT_EQ(dst.AssignFrom(none), kFail);
  EXPECT_EQ(dst.count, 1);
  EXPECT_EQ(dst.items[0], 4.0f);

  SerialArray<float> src;
  src.Append(1.0f);
  platform::testing::FailAllocationAfter(0);
  EXPECT_EQ(dst.AssignFrom(src), kOutOfMemory);
  platform::testing::FailAllocationAfter(-1);
  EXPECT_EQ(dst.items[0], 4.0f);
}

}  // namespace
