#include "engine/render/PngCodec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include <stb_image.h>

#include "engine/core/AtomicFile.h"

namespace engine {

bool PngCodec::Decode(std::string_view bytes, DecodedImage& out, std::string& error) {
  if (bytes.empty()) {
    error = "empty image data";
    return false;
  }
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
    error = "image data too large";
    return false;
  }
  int w = 0, h = 0, channels = 0;
  stbi_uc* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()),
                                        &w, &h, &channels, 4);
  if (!data) {
    const char* reason = stbi_failure_reason();
    error = reason ? reason : "unreadable image";
    return false;
  }
  out.width = w;
  out.height = h;
  out.pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) {
    const stbi_uc* row = data + static_cast<std::size_t>(h - 1 - y) * static_cast<std::size_t>(w) * 4;
    for (int x = 0; x < w; ++x) {
      const stbi_uc* p = row + static_cast<std::size_t>(x) * 4;
      out.pixels[static_cast<std::size_t>(y) * w + x] = Color32(p[0], p[1], p[2], p[3]);
    }
  }
  stbi_image_free(data);
  return true;
}

namespace {

// The PNG writer below writes, byte for byte, what stb_image_write's writer writes (at its default compression
// level of 8 and free filter choice), so files stay as they were: each row gets the filter whose output has the
// smallest sum of absolute signed bytes (the first such), and the filtered rows are deflated in one block with the
// fixed Huffman codes, taking at each position the longest (latest among equals) match of up to 258 bytes from a
// hash chain of at most 16 recent positions, unless the next position has a longer one; a stream larger than the
// data is stored instead. It differs only in speed: matches are compared eight bytes at a time, and a row that repeats
// the one above takes the "up" filter without measuring the others (none can do better).

constexpr int kHashSize = 16384;
constexpr int kChainLimit = 16;  // twice the compression level
constexpr int kChainKeep = 8;    // what is kept of a full chain
constexpr int kMaxMatch = 258;
constexpr int kWindow = 32768;

std::uint32_t ChainHash(const std::uint8_t* data) {
  std::uint32_t hash = data[0] + (data[1] << 8) + (data[2] << 16);
  hash ^= hash << 3;
  hash += hash >> 5;
  hash ^= hash << 4;
  hash += hash >> 17;
  hash ^= hash << 25;
  hash += hash >> 6;
  return hash & (kHashSize - 1);
}

// How many bytes from a and b agree, up to `limit` and 258.
int MatchLength(const std::uint8_t* a, const std::uint8_t* b, int limit) {
  limit = std::min(limit, kMaxMatch);
  int i = 0;
  for (; i + 8 <= limit; i += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) return i + (std::countr_zero(x ^ y) >> 3);
  }
  while (i < limit && a[i] == b[i]) ++i;
  return i;
}

class BitWriter {
 public:
  explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}
  // `bits` is already in the order it goes out (least significant first).
  void Add(std::uint32_t bits, int count) {
    buffer_ |= static_cast<std::uint64_t>(bits) << count_;
    count_ += count;
    while (count_ >= 8) {
      out_.push_back(static_cast<std::uint8_t>(buffer_));
      buffer_ >>= 8;
      count_ -= 8;
    }
  }
  void PadToByte() {
    if (count_ > 0) Add(0, 8 - count_);
  }

 private:
  std::vector<std::uint8_t>& out_;
  std::uint64_t buffer_ = 0;
  int count_ = 0;
};

std::uint32_t Reversed(std::uint32_t code, int bits) {
  std::uint32_t r = 0;
  for (int i = 0; i < bits; ++i) {
    r = (r << 1) | (code & 1u);
    code >>= 1;
  }
  return r;
}

// The fixed literal/length code of symbol n (0..287), reversed for the bit writer.
struct FixedCodes {
  std::array<std::uint16_t, 288> code{};
  std::array<std::uint8_t, 288> bits{};
  FixedCodes() {
    for (int n = 0; n < 288; ++n) {
      std::uint32_t c;
      int b;
      if (n <= 143) {
        c = 0x30 + n, b = 8;
      } else if (n <= 255) {
        c = 0x190 + n - 144, b = 9;
      } else if (n <= 279) {
        c = n - 256, b = 7;
      } else {
        c = 0xc0 + n - 280, b = 8;
      }
      code[n] = static_cast<std::uint16_t>(Reversed(c, b));
      bits[n] = static_cast<std::uint8_t>(b);
    }
  }
};

std::uint32_t Adler32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t s1 = 1, s2 = 0;
  while (size > 0) {
    const std::size_t block = std::min<std::size_t>(size, 5552);
    for (std::size_t i = 0; i < block; ++i) {
      s1 += data[i];
      s2 += s1;
    }
    s1 %= 65521;
    s2 %= 65521;
    data += block;
    size -= block;
  }
  return (s2 << 16) | s1;
}

void PushBigEndian(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 24));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

std::vector<std::uint8_t> Deflate(const std::vector<std::uint8_t>& input) {
  static const FixedCodes fixed;
  static constexpr std::uint16_t kLengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258, 259};
  static constexpr std::uint8_t kLengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  static constexpr std::uint16_t kDistanceBase[] = {1,    2,    3,    4,    5,    7,     9,     13,    17,    25,   33,
                                                    49,   65,   97,   129,  193,  257,   385,   513,   769,   1025, 1537,
                                                    2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32768};
  static constexpr std::uint8_t kDistanceExtra[] = {0, 0, 0, 0, 1, 1, 2, 2, 3,  3,  4,  4,  5,  5,  6,
                                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
  const std::uint8_t* data = input.data();
  const int size = static_cast<int>(input.size());
  std::vector<std::uint8_t> out;
  out.reserve(input.size() / 8 + 64);
  out.push_back(0x78);
  out.push_back(0x5e);
  BitWriter bits(out);
  bits.Add(1, 1);  // the final block
  bits.Add(1, 2);  // fixed codes
  auto symbol = [&](int n) { bits.Add(fixed.code[n], fixed.bits[n]); };

  // Each chain lists positions oldest first.
  std::vector<std::int32_t> chains(static_cast<std::size_t>(kHashSize) * kChainLimit);
  std::vector<std::uint8_t> lengths(kHashSize, 0);
  int i = 0;
  while (i < size - 3) {
    std::uint32_t h = ChainHash(data + i);
    int best = 3;
    int bestAt = -1;
    {
      const std::int32_t* chain = &chains[static_cast<std::size_t>(h) * kChainLimit];
      for (int j = 0; j < lengths[h]; ++j) {
        if (chain[j] > i - kWindow) {
          const int d = MatchLength(data + chain[j], data + i, size - i);
          if (d >= best) {
            best = d;
            bestAt = chain[j];
          }
        }
      }
      std::int32_t* own = &chains[static_cast<std::size_t>(h) * kChainLimit];
      if (lengths[h] == kChainLimit) {
        std::memmove(own, own + kChainKeep, sizeof(std::int32_t) * kChainKeep);
        lengths[h] = kChainKeep;
      }
      own[lengths[h]++] = i;
    }
    if (bestAt >= 0) {
      // Lazy matching: a longer match at the next position makes this byte a literal.
      h = ChainHash(data + i + 1);
      const std::int32_t* chain = &chains[static_cast<std::size_t>(h) * kChainLimit];
      for (int j = 0; j < lengths[h]; ++j) {
        if (chain[j] > i - (kWindow - 1) && MatchLength(data + chain[j], data + i + 1, size - i - 1) > best) {
          bestAt = -1;
          break;
        }
      }
    }
    if (bestAt >= 0) {
      const int distance = i - bestAt;
      int j = 0;
      while (best > kLengthBase[j + 1] - 1) ++j;
      symbol(j + 257);
      if (kLengthExtra[j]) bits.Add(static_cast<std::uint32_t>(best - kLengthBase[j]), kLengthExtra[j]);
      j = 0;
      while (distance > kDistanceBase[j + 1] - 1) ++j;
      bits.Add(Reversed(static_cast<std::uint32_t>(j), 5), 5);
      if (kDistanceExtra[j]) bits.Add(static_cast<std::uint32_t>(distance - kDistanceBase[j]), kDistanceExtra[j]);
      i += best;
    } else {
      symbol(data[i]);
      ++i;
    }
  }
  for (; i < size; ++i) symbol(data[i]);
  symbol(256);
  bits.PadToByte();

  if (out.size() > static_cast<std::size_t>(size) + 2 + static_cast<std::size_t>((size + 32766) / 32767) * 5) {
    // Larger than the data: stored blocks instead.
    out.resize(2);
    for (int j = 0; j < size;) {
      const int block = std::min(size - j, 32767);
      out.push_back(size - j == block ? 1 : 0);
      out.push_back(static_cast<std::uint8_t>(block));
      out.push_back(static_cast<std::uint8_t>(block >> 8));
      out.push_back(static_cast<std::uint8_t>(~block));
      out.push_back(static_cast<std::uint8_t>(~block >> 8));
      out.insert(out.end(), data + j, data + j + block);
      j += block;
    }
  }
  PushBigEndian(out, Adler32(data, input.size()));
  return out;
}

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t crc = ~0u;
  for (std::size_t i = 0; i < size; ++i) crc = (crc >> 8) ^ table[(data[i] ^ crc) & 0xffu];
  return ~crc;
}

void PushChunk(std::vector<std::uint8_t>& out, const char* tag, const std::uint8_t* data, std::size_t size) {
  PushBigEndian(out, static_cast<std::uint32_t>(size));
  const std::size_t start = out.size();
  out.insert(out.end(), tag, tag + 4);
  if (size > 0) out.insert(out.end(), data, data + size);
  PushBigEndian(out, Crc32(out.data() + start, size + 4));
}

std::uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
  if (pb <= pc) return static_cast<std::uint8_t>(b);
  return static_cast<std::uint8_t>(c);
}

}  // namespace

std::vector<std::uint8_t> PngCodec::Encode(int width, int height, const std::vector<Color32>& pixels) {
  std::vector<std::uint8_t> out;
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    return out;
  static_assert(sizeof(Color32) == 4, "Color32 is four bytes, r g b a");
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  if (rowBytes + 1 > static_cast<std::size_t>(INT32_MAX) / static_cast<std::size_t>(height)) return out;
  // The filtered rows, top row first, each after its filter byte.
  std::vector<std::uint8_t> filtered((rowBytes + 1) * static_cast<std::size_t>(height));
  const std::vector<std::uint8_t> zeros(rowBytes, 0);
  std::array<std::vector<std::uint8_t>, 5> candidates;
  for (auto& c : candidates) c.resize(rowBytes);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(pixels.data());
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* z = bytes + static_cast<std::size_t>(height - 1 - y) * rowBytes;
    const std::uint8_t* up = y == 0 ? zeros.data() : z + rowBytes;  // the row above on screen is the next one here
    std::uint8_t* row = filtered.data() + static_cast<std::size_t>(y) * (rowBytes + 1);
    if (y > 0 && std::memcmp(z, up, rowBytes) == 0) {
      // The row above again: "up" leaves only zeros, which no other filter beats unless the row is all zeros, when
      // "none" (the first) leaves the same zeros.
      const bool allZero = std::memcmp(z, zeros.data(), rowBytes) == 0;
      row[0] = allZero ? 0 : 2;
      std::memset(row + 1, 0, rowBytes);
      continue;
    }
    std::array<int, 5> cost{};
    auto measure = [&](int f, std::uint8_t* out) {
      int sum = 0;
      for (std::size_t i = 0; i < rowBytes; ++i) sum += std::abs(static_cast<int>(static_cast<std::int8_t>(out[i])));
      cost[f] = sum;
    };
    // The first pixel has nothing to its left.
    std::memcpy(candidates[0].data(), z, rowBytes);
    for (std::size_t i = 0; i < 4; ++i) {
      candidates[1][i] = z[i];
      candidates[2][i] = static_cast<std::uint8_t>(z[i] - up[i]);
      candidates[3][i] = static_cast<std::uint8_t>(z[i] - (up[i] >> 1));
      candidates[4][i] = static_cast<std::uint8_t>(z[i] - Paeth(0, up[i], 0));
    }
    for (std::size_t i = 4; i < rowBytes; ++i) candidates[1][i] = static_cast<std::uint8_t>(z[i] - z[i - 4]);
    for (std::size_t i = 4; i < rowBytes; ++i) candidates[2][i] = static_cast<std::uint8_t>(z[i] - up[i]);
    for (std::size_t i = 4; i < rowBytes; ++i)
      candidates[3][i] = static_cast<std::uint8_t>(z[i] - ((z[i - 4] + up[i]) >> 1));
    for (std::size_t i = 4; i < rowBytes; ++i)
      candidates[4][i] = static_cast<std::uint8_t>(z[i] - Paeth(z[i - 4], up[i], up[i - 4]));
    for (int f = 0; f < 5; ++f) measure(f, candidates[f].data());
    int chosen = 0;
    for (int f = 1; f < 5; ++f) {
      if (cost[f] < cost[chosen]) chosen = f;
    }
    row[0] = static_cast<std::uint8_t>(chosen);
    std::memcpy(row + 1, candidates[chosen].data(), rowBytes);
  }
  const std::vector<std::uint8_t> zlib = Deflate(filtered);

  static constexpr std::uint8_t kSignature[] = {137, 80, 78, 71, 13, 10, 26, 10};
  out.reserve(8 + 25 + 12 + zlib.size() + 12);
  out.insert(out.end(), std::begin(kSignature), std::end(kSignature));
  std::vector<std::uint8_t> header;
  PushBigEndian(header, static_cast<std::uint32_t>(width));
  PushBigEndian(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA
  PushChunk(out, "IHDR", header.data(), header.size());
  PushChunk(out, "IDAT", zlib.data(), zlib.size());
  PushChunk(out, "IEND", nullptr, 0);
  return out;
}

bool PngCodec::WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error) {
  const AtomicFile::Result result =
      AtomicFile::Write(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!result) error = result.error;
  return result.ok;
}

}  // namespace engine
