/*
 * Reads and writes the tracker's settings file and gives access to the record's fields by offset.
 * Load checks the file's type and size and passes its bytes to LoadBytes, which checks the tag and
 * unmasks the passwords; Save has ToBytes build the whole image in memory before it touches the
 * disk. The field accessors share one bounds check, and out-of-range offsets read as 0 or empty
 * text and are ignored on writing.
 */
#include "CKQTrackerCfgFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platSaveFile.h"

namespace {

// The file keeps the two password fields masked: byte i minus kMask[i]. The
// mask only hides the text from a casual look at the file.
constexpr uint8_t kMask[32] = {0x5A, 0x13, 0xC7, 0x2E, 0x91, 0x48, 0xB3, 0x0D, 0x76, 0xE2, 0x3F,
                               0xA8, 0x64, 0x1B, 0xD9, 0x85, 0x2C, 0xF0, 0x57, 0x9E, 0x03, 0xBA,
                               0x6F, 0x41, 0xCD, 0x18, 0x8B, 0x72, 0xE5, 0x39, 0xA4, 0x0F};
// LoadBytes and ToBytes both walk this list, so a field added here is unmasked and masked alike.
constexpr int kMasked[2] = {kq::kDevicePassword, kq::kScPassword};

uint32_t Le32(const uint8_t* p)
{
  // The bytes are widened first: a plain uint8_t promotes to int, where a shift by 24 can reach
  // the sign bit.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void PutLe32(uint8_t* p, uint32_t v)
{
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

bool InField(int offset, int width)
{
  // Subtracting the width avoids the overflow offset + width could cause. For a 4-byte field the
  // last valid offset is 4772.
  return offset >= 0 && width > 0 && offset <= KQTrackerConfig_S::kSize - width;
}

}  // namespace

int32_t KQTrackerConfig_S::GetInt(int offset) const
{
  return InField(offset, 4) ? static_cast<int32_t>(Le32(bytes + offset)) : 0;
}

void KQTrackerConfig_S::SetInt(int offset, int32_t value)
{
  if (InField(offset, 4))
    PutLe32(bytes + offset, static_cast<uint32_t>(value));
}

kyAStr_C KQTrackerConfig_S::GetText(int offset, int width) const
{
  if (!InField(offset, width))
    return kyAStr_C();
  int n = 0;
  // The width test comes first, so a field without a NUL ends the scan at its edge.
  while (n < width && bytes[offset + n] != 0)
    ++n;
  return kyAStr_C(reinterpret_cast<const char*>(bytes + offset), 0, n, true);
}

void KQTrackerConfig_S::SetText(int offset, int width, const char* text)
{
  if (!InField(offset, width))
    return;
  const char* t = text ? text : "";
  size_t n = std::strlen(t);
  // A field loaded without its NUL reads as width bytes: given back as it was
  // read, it stays so.
  const kyAStr_C now = GetText(offset, width);
  if (static_cast<size_t>(now.GetLength()) == n && std::memcmp(now.GetBuffer(), t, n) == 0)
    return;
  // In a 32-byte field, a new text of 40 bytes keeps its first 31, and the last byte becomes the
  // NUL.
  if (n > static_cast<size_t>(width - 1))
    n = static_cast<size_t>(width - 1);
  std::memcpy(bytes + offset, t, n);
  std::memset(bytes + offset + n, 0, static_cast<size_t>(width) - n);
}

int CKQTrackerCfgFile::LoadBytes(KQTrackerConfig_S& record, const uint8_t* data, size_t size)
{
  if (!data || size != static_cast<size_t>(kq::kFileSize))
    return 11;
  // The copy precedes the tag check, so a wrong tag leaves the record overwritten with bytes still
  // masked, while a wrong size leaves it untouched.
  std::memcpy(record.bytes, data + 12, KQTrackerConfig_S::kSize);
  if (Le32(data) != kq::kFileTag)
    return 11;
  for (int field : kMasked)
    for (int i = 0; i < 32; ++i)
      record.bytes[field + i] = static_cast<uint8_t>(record.bytes[field + i] + kMask[i]);
  return 0;
}

int CKQTrackerCfgFile::Load(KQTrackerConfig_S& record, const std::string& path)
{
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return 11;
  struct stat st {};
  // Asks the open descriptor, not the path, so the check and the reads concern the same file.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != kq::kFileSize) {
    ::close(fd);
    return 11;
  }
  uint8_t buf[kq::kFileSize];
  size_t got = 0;
  while (got < sizeof buf) {
    const ssize_t r = ::read(fd, buf + got, sizeof buf - got);
    if (r < 0 && errno == EINTR)
      continue;
    // An error or an early end only stops the loop; got is then short, and LoadBytes returns 11
    // for the size.
    if (r <= 0)
      break;
    got += static_cast<size_t>(r);
  }
  ::close(fd);
  return LoadBytes(record, buf, got);
}

void CKQTrackerCfgFile::ToBytes(const KQTrackerConfig_S& record, uint8_t out[kq::kFileSize])
{
  PutLe32(out, kq::kFileTag);
  PutLe32(out + 4, 0x01020304u);
  PutLe32(out + 8, KQTrackerConfig_S::kSize);
  std::memcpy(out + 12, record.bytes, KQTrackerConfig_S::kSize);
  // Masks the copy in out, past its 12-byte header, so the caller's record stays plain.
  for (int field : kMasked)
    for (int i = 0; i < 32; ++i)
      out[12 + field + i] = static_cast<uint8_t>(out[12 + field + i] - kMask[i]);
}

int CKQTrackerCfgFile::Save(const KQTrackerConfig_S& record, const std::string& path)
{
  uint8_t buf[kq::kFileSize];
  ToBytes(record, buf);
  // A pulled drive or a full one fails a write, the sync or the rename; the
  // old file then stays whole.
  return plat::SaveFileBytes(path, buf, sizeof buf) ? 0 : 11;
}
