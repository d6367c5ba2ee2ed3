/*
 * Decodes a zlib stream in one call. Run checks the header, decodes block after block until one is
 * marked last, then compares the checksum. Fixed and dynamic blocks differ in where their code
 * tables come from and share the loop in Codes. The bit buffer and both positions carry over from
 * block to block, and the output written so far is the window that copies read from.
 */
#include "web/inflate/inflate.h"

namespace inflater {

namespace {

constexpr int kMaxBits = 15;
// Literal/length codes 0..287, distance codes 0..31 (30 and 31 unused).
constexpr int kLiteralCodes = 288;
constexpr int kDistanceCodes = 32;

constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                           31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// The farthest distance is 24577 plus 13 extra bits, 24577 + 8191 = 32768, the full window.
constexpr std::uint16_t kDistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                             33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                             1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order code-length code lengths are sent in.
constexpr std::uint8_t kLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// A canonical Huffman code: how many codes of each length, and the symbols
// in code order.
struct Huffman {
  // count[0] tallies the unused symbols, which Decode skips by starting at length 1.
  std::uint16_t count[kMaxBits + 1];
  std::uint16_t symbol[kLiteralCodes];
};

// Serves one stream and owns neither buffer. Neither position ever passes its size, so the
// unsigned subtractions in the bounds checks cannot wrap.
class Inflater {
 public:
  Inflater(std::uint8_t* out, std::size_t outSize, const std::uint8_t* in, std::size_t inSize)
      : out_(out), outSize_(outSize), in_(in), inSize_(inSize) {}

  Status Run(std::size_t* written);

 private:
  // false when the input has run out.
  bool Bits(int need, std::uint32_t* value) {
    // Bytes are loaded only while bits are short, so fewer than 8 stay behind, all from the last
    // byte read. That is why clearing the buffer is enough to reach the next whole byte. A need of
    // 0 gives 0 and reads nothing.
    while (bitCount_ < need) {
      if (inPos_ >= inSize_) return false;
      bitBuffer_ |= static_cast<std::uint32_t>(in_[inPos_++]) << bitCount_;
      bitCount_ += 8;
    }
    *value = bitBuffer_ & ((1u << need) - 1u);
    bitBuffer_ >>= need;
    bitCount_ -= need;
    return true;
  }
  // -1 for input that ran out or a code the table lacks.
  int Decode(const Huffman& h) {
    // `first` is the lowest code of the current length and `index` its place in `symbol`. With
    // lengths 1, 2, 2 the codes are 0, 10 and 11. Bits 1, 1: at length 1 nothing matches, so index
    // is 1 and first 2; at length 2 the code is 3, giving symbol[1 + 3 - 2], the third.
    int code = 0, first = 0, index = 0;
    for (int length = 1; length <= kMaxBits; ++length) {
      std::uint32_t bit = 0;
      if (!Bits(1, &bit)) return -1;
      code |= static_cast<int>(bit);
      const int count = h.count[length];
      if (code - count < first) return h.symbol[index + (code - first)];
      index += count;
      first += count;
      first <<= 1;
      code <<= 1;
    }
    return -1;
  }
  Status Stored();
  Status Codes(const Huffman& lengths, const Huffman& distances);
  Status Fixed();
  Status Dynamic();

  std::uint8_t* out_;
  std::size_t outSize_;
  std::size_t outPos_ = 0;
  const std::uint8_t* in_;
  std::size_t inSize_;
  std::size_t inPos_ = 0;
  std::uint32_t bitBuffer_ = 0;
  int bitCount_ = 0;
};

// Builds the code from `n` lengths. False for an over-subscribed set or one
// with lengths out of range; an incomplete set is taken (deflate allows one
// code of one bit), its missing codes failing to decode.
bool Build(Huffman& h, const std::uint8_t* lengths, int n) {
  for (auto& c : h.count) c = 0;
  for (int s = 0; s < n; ++s) {
    if (lengths[s] > kMaxBits) return false;
    ++h.count[lengths[s]];
  }
  // Codes still free at this length, doubling with each bit. Lengths 1, 2, 2 leave 1, then 0;
  // three codes of length 1 leave -1.
  int left = 1;
  for (int length = 1; length <= kMaxBits; ++length) {
    left <<= 1;
    left -= h.count[length];
    if (left < 0) return false;
  }
  std::uint16_t offsets[kMaxBits + 1];
  // Each offset is the next slot for its length. Lengths 2, 1, 2 for symbols 0, 1, 2 are stored as
  // 1, 0, 2. offsets[0] is never set, so unused symbols must be skipped below.
  offsets[1] = 0;
  for (int length = 1; length < kMaxBits; ++length) offsets[length + 1] = offsets[length] + h.count[length];
  for (int s = 0; s < n; ++s) {
    if (lengths[s] != 0) h.symbol[offsets[lengths[s]]++] = static_cast<std::uint16_t>(s);
  }
  return true;
}

Status Inflater::Stored() {
  // Whole bytes from here: the rest of the current byte is dropped.
  bitBuffer_ = 0;
  bitCount_ = 0;
  if (inSize_ - inPos_ < 4) return Status::Damaged;
  const std::uint32_t length = in_[inPos_] | (in_[inPos_ + 1] << 8);
  const std::uint32_t check = in_[inPos_ + 2] | (in_[inPos_ + 3] << 8);
  inPos_ += 4;
  // The second field is the complement of the first: 0x0005 goes with 0xFFFA. The mask drops the
  // upper bits that ~ sets.
  if (length != (~check & 0xFFFFu)) return Status::Damaged;
  if (inSize_ - inPos_ < length) return Status::Damaged;
  if (outSize_ - outPos_ < length) return Status::OutputFull;
  for (std::uint32_t i = 0; i < length; ++i) out_[outPos_++] = in_[inPos_++];
  return Status::Ok;
}

// The output limit is tested only when a byte is due, so an end-of-block code after an exactly
// full buffer still succeeds.
Status Inflater::Codes(const Huffman& lengths, const Huffman& distances) {
  for (;;) {
    const int symbol = Decode(lengths);
    if (symbol < 0) return Status::Damaged;
    if (symbol < 256) {
      if (outPos_ >= outSize_) return Status::OutputFull;
      out_[outPos_++] = static_cast<std::uint8_t>(symbol);
      continue;
    }
    if (symbol == 256) return Status::Ok;
    const int l = symbol - 257;
    // Symbols 286 and 287 have codes in the fixed table but no length entry.
    if (l >= 29) return Status::Damaged;
    std::uint32_t extra = 0;
    if (!Bits(kLengthExtra[l], &extra)) return Status::Damaged;
    // Symbol 266 has index 9: base 13 and one extra bit, so 13 or 14.
    const std::size_t length = kLengthBase[l] + extra;
    const int d = Decode(distances);
    if (d < 0 || d >= 30) return Status::Damaged;
    if (!Bits(kDistanceExtra[d], &extra)) return Status::Damaged;
    const std::size_t distance = kDistanceBase[d] + extra;
    // outPos_ counts from the start of the stream, so a copy may reach back into earlier blocks
    // but not before the first byte.
    if (distance > outPos_) return Status::Damaged;
    if (outSize_ - outPos_ < length) return Status::OutputFull;
    // Byte by byte: the copy may overlap what it writes.
    for (std::size_t i = 0; i < length; ++i, ++outPos_) out_[outPos_] = out_[outPos_ - distance];
  }
}

Status Inflater::Fixed() {
  static Huffman lengths, distances;
  static bool built = false;
  if (!built) {
    std::uint8_t l[kLiteralCodes];
    int s = 0;
    // All 288 symbols are needed to make the code complete, even the two that Codes refuses.
    for (; s < 144; ++s) l[s] = 8;
    for (; s < 256; ++s) l[s] = 9;
    for (; s < 280; ++s) l[s] = 7;
    for (; s < kLiteralCodes; ++s) l[s] = 8;
    Build(lengths, l, kLiteralCodes);
    // 30 of the 32 five-bit codes; the other two fail in Decode.
    for (s = 0; s < 30; ++s) l[s] = 5;
    Build(distances, l, 30);
    built = true;
  }
  return Codes(lengths, distances);
}

Status Inflater::Dynamic() {
  std::uint32_t literalCount = 0, distanceCount = 0, codeCount = 0;
  if (!Bits(5, &literalCount) || !Bits(5, &distanceCount) || !Bits(4, &codeCount)) return Status::Damaged;
  literalCount += 257;
  distanceCount += 1;
  codeCount += 4;
  if (literalCount > 286 || distanceCount > 30) return Status::Damaged;

  // Used twice: first for the 19 lengths of the code-length code, where those not sent must be
  // zero, then for the real lengths. At least 258 are written, so nothing of the first use
  // remains.
  std::uint8_t lengths[kLiteralCodes + kDistanceCodes] = {};
  for (std::uint32_t i = 0; i < codeCount; ++i) {
    std::uint32_t bits = 0;
    if (!Bits(3, &bits)) return Status::Damaged;
    lengths[kLengthOrder[i]] = static_cast<std::uint8_t>(bits);
  }
  Huffman lengthCode;
  if (!Build(lengthCode, lengths, 19)) return Status::Damaged;

  // Literal and distance lengths form one sequence, and a repeat may run from one into the other.
  const std::uint32_t total = literalCount + distanceCount;
  std::uint32_t index = 0;
  while (index < total) {
    const int symbol = Decode(lengthCode);
    if (symbol < 0) return Status::Damaged;
    if (symbol < 16) {
      lengths[index++] = static_cast<std::uint8_t>(symbol);
      continue;
    }
    std::uint8_t repeated = 0;
    std::uint32_t times = 0;
    // 16 repeats the previous length 3 to 6 times, 17 gives 3 to 10 zeros, 18 gives 11 to 138.
    if (symbol == 16) {
      if (index == 0) return Status::Damaged;
      repeated = lengths[index - 1];
      if (!Bits(2, &times)) return Status::Damaged;
      times += 3;
    } else if (symbol == 17) {
      if (!Bits(3, &times)) return Status::Damaged;
      times += 3;
    } else {
      if (!Bits(7, &times)) return Status::Damaged;
      times += 11;
    }
    if (index + times > total) return Status::Damaged;
    while (times-- > 0) lengths[index++] = repeated;
  }
  // Without an end-of-block code the block could never end.
  if (lengths[256] == 0) return Status::Damaged;

  Huffman literals, distances;
  if (!Build(literals, lengths, static_cast<int>(literalCount))) return Status::Damaged;
  // All-zero distance lengths are accepted: a block of literals alone needs none.
  if (!Build(distances, lengths + literalCount, static_cast<int>(distanceCount))) return Status::Damaged;
  return Codes(literals, distances);
}

Status Inflater::Run(std::size_t* written) {
  // Header: deflate with a window of at most 32 KiB, no preset dictionary,
  // the check bits a multiple of 31.
  if (inSize_ < 2) return Status::Damaged;
  const std::uint32_t cmf = in_[0], flg = in_[1];
  // The common header 0x78 0x9C passes: 0x789C is 30876, or 31 * 996.
  if ((cmf & 0x0Fu) != 8 || (cmf >> 4) > 7 || (flg & 0x20u) != 0 || ((cmf << 8) | flg) % 31 != 0) {
    return Status::Damaged;
  }
  inPos_ = 2;
  std::uint32_t last = 0;
  do {
    std::uint32_t type = 0;
    if (!Bits(1, &last) || !Bits(2, &type)) return Status::Damaged;
    // Block type 3 matches none of the cases and stays Damaged.
    Status s = Status::Damaged;
    if (type == 0) s = Stored();
    if (type == 1) s = Fixed();
    if (type == 2) s = Dynamic();
    *written = outPos_;
    if (s != Status::Ok) return s;
  } while (!last);

  // The Adler-32 of the output, big-endian, from the next whole byte.
  bitBuffer_ = 0;
  bitCount_ = 0;
  if (inSize_ - inPos_ < 4) return Status::Damaged;
  const std::uint32_t stored = (static_cast<std::uint32_t>(in_[inPos_]) << 24) | (in_[inPos_ + 1] << 16) |
                               (in_[inPos_ + 2] << 8) | in_[inPos_ + 3];
  // The single byte 0x61 makes a and b both 98, so 0x00620062; empty output gives 1. Input after
  // the checksum is ignored.
  std::uint32_t a = 1, b = 0;
  for (std::size_t i = 0; i < outPos_; ++i) {
    a = (a + out_[i]) % 65521u;
    b = (b + a) % 65521u;
  }
  return ((b << 16) | a) == stored ? Status::Ok : Status::Damaged;
}

}  // namespace

Status InflateZlib(std::uint8_t* out, std::size_t outSize, const std::uint8_t* in, std::size_t inSize,
                   std::size_t* written) {
  *written = 0;
  // A null output is accepted with size 0, which suits a stream that inflates to nothing.
  if (!in || (!out && outSize != 0)) return Status::Damaged;
  Inflater inflater(out, outSize, in, inSize);
  return inflater.Run(written);
}

}  // namespace inflater
