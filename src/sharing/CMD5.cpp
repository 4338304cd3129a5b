/*
 * Computes an MD5 digest over input that arrives in pieces. Update counts the bytes and gathers
 * them in a 64-byte buffer, Transform folds each full block into the four state words, and
 * Finalize pads, writes the digest and locks the object, since nothing resets it for a second
 * message. HexDigest only spells out the stored bytes, and md5HexDigest runs the whole sequence
 * for one string.
 */
#include "CMD5.h"

#include <cstring>

namespace {

inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline uint32_t Load(const uint8_t* p)
{
  // Assembled byte by byte, so the result is little-endian on any host and p needs no alignment.
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void Store(uint8_t* p, uint32_t v)
{
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// Each row serves one round of 16 steps. No entry is 0 or 32, which keeps both shifts in Rotl
// defined.
constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// floor(abs(sin(i + 1)) * 2^32), as tabled in RFC 1321.
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

}  // namespace

CMD5::CMD5()
{
  m_state[0] = 0x67452301;
  m_state[1] = 0xefcdab89;
  m_state[2] = 0x98badcfe;
  m_state[3] = 0x10325476;
  m_count[0] = m_count[1] = 0;
  std::memset(m_buffer, 0, sizeof m_buffer);
  std::memset(m_digest, 0, sizeof m_digest);
}

void CMD5::Transform(const uint8_t block[64])
{
  uint32_t x[16];
  for (int i = 0; i < 16; ++i)
    x[i] = Load(block + 4 * i);
  uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (b & d) | (c & ~d);
      // Each round visits the 16 words in another order: step 16 takes word 1 (81 % 16), step 17
      // word 6 (86 % 16).
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    const uint32_t next = b + Rotl(a + f + kSine[i] + x[g], kShift[i]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  m_state[0] += a;
  m_state[1] += b;
  m_state[2] += c;
  m_state[3] += d;
}

void CMD5::Update(const void* bytes, size_t count)
{
  if (m_finalized || count == 0)
    return;
  const uint8_t* in = static_cast<const uint8_t*>(bytes);
  // Bytes already waiting in the buffer, taken from the old bit count, so it must be read before
  // m_count is advanced.
  size_t have = (m_count[0] >> 3) & 63;
  const uint64_t bits = (uint64_t(m_count[1]) << 32 | m_count[0]) + uint64_t(count) * 8;
  m_count[0] = uint32_t(bits);
  m_count[1] = uint32_t(bits >> 32);
  size_t i = 0;
  // With 60 bytes waiting and 100 new ones, 4 complete the buffer, 64 are hashed straight from the
  // input and 32 are left for the copy below.
  if (have + count >= 64) {
    i = 64 - have;
    std::memcpy(m_buffer + have, in, i);
    Transform(m_buffer);
    for (; i + 64 <= count; i += 64)
      Transform(in + i);
    have = 0;
  }
  std::memcpy(m_buffer + have, in + i, count - i);
}

void CMD5::Finalize()
{
  if (m_finalized)
    return;
  uint8_t length[8];
  // The length is saved before padding because Update counts the pad bytes too.
  Store(length, m_count[0]);
  Store(length + 4, m_count[1]);
  const size_t have = (m_count[0] >> 3) & 63;
  static const uint8_t kPad[64] = {0x80};
  // Pads to 56 bytes modulo 64, leaving room for the length: 3 waiting bytes get 53, while 60 get
  // 60 and spill into another block.
  Update(kPad, have < 56 ? 56 - have : 120 - have);
  Update(length, 8);
  for (int i = 0; i < 4; ++i)
    Store(m_digest + 4 * i, m_state[i]);
  std::memset(m_buffer, 0, sizeof m_buffer);
  m_finalized = true;
}

std::string CMD5::HexDigest() const
{
  if (!m_finalized)
    return std::string();
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : m_digest) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

std::string md5HexDigest(const std::string& bytes)
{
  CMD5 md5;
  md5.Update(bytes.data(), bytes.size());
  md5.Finalize();
  return md5.HexDigest();
}
