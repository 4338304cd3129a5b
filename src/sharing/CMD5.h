// MD5 after RFC 1321: the Flickr request signature and locr's password proof.
// Neither uses it for secrecy: the services define these digests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CMD5 {
public:
  CMD5();
  // Ignored once the digest is final.
  void Update(const void* bytes, size_t count);
  void Finalize();
  // 32 lower-case hex digits; empty before Finalize.
  std::string HexDigest() const;

private:
  void Transform(const uint8_t block[64]);

  uint32_t m_state[4];
  uint32_t m_count[2];  // message length in bits, low word first
  uint8_t m_buffer[64];
  uint8_t m_digest[16];
  bool m_finalized = false;
};

// The hex digest of the bytes (UTF-8 text in practice).
std::string md5HexDigest(const std::string& bytes);
