// Streaming text buffer of the exchange-format writers.
#include "expTextOut.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <unistd.h>

#include "kySys.h"
#include "kyUnicode.h"

namespace {

// A name beside the target that no other writer uses.
std::u16string TempNameBeside(const std::u16string& path)
{
  static std::atomic<unsigned> counter{0};
  const unsigned long long tag =
      (static_cast<unsigned long long>(getpid()) << 32) ^
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (counter.fetch_add(1) * 0x9E3779B97F4A7C15ULL);
  char hex[24];
  std::snprintf(hex, sizeof hex, "%016llx", tag);
  std::u16string name = path + u".~";
  for (const char* p = hex; *p; ++p)
    name.push_back(static_cast<char16_t>(*p));
  return name;
}

}  // namespace

expTextOut_C::~expTextOut_C() { i_Discard(); }

void expTextOut_C::i_Discard()
{
  if (!m_file.IsOpen())
    return;
  m_file.Close();
  kyDeleteFile(m_temp.c_str());
}

bool expTextOut_C::StreamTo(const kyWChar* path, int encoding)
{
  if (!path || !*path || m_file.IsOpen() || encoding < kyTextEncUtf8 || encoding > kyTextEncUtf16)
    return false;
  m_target = path;
  for (int attempt = 0; attempt < 8; ++attempt) {
    m_temp = TempNameBeside(m_target);
    // Exclusive: never a file (or a link) someone else put there.
    if (m_file.Open(m_temp.c_str(), kyUniFileWrite, encoding, true)) {
      m_written = 0;
      return true;
    }
  }
  return false;
}

void expTextOut_C::i_WriteOut()
{
  if (len <= 0)
    return;
  m_file.Write(buf, len);
  m_written += len;
  Clear();
}

bool expTextOut_C::Append(const kyWChar* text, int n)
{
  if (!kyTextBuf_C::Append(text, n))
    return false;
  if (len >= kFlushUnits && m_file.IsOpen())
    i_WriteOut();
  return true;
}

bool expTextOut_C::Save(const kyWChar* path, int encoding)
{
  if (!m_file.IsOpen())
    return SaveToFile(path, encoding);
  i_WriteOut();
  bool ok = m_file.Close();
  if (ok && std::rename(kyWcsToUtf8(m_temp.c_str()).c_str(), kyWcsToUtf8(m_target.c_str()).c_str()) != 0)
    ok = false;
  if (!ok) {
    kyDeleteFile(m_temp.c_str());
    return false;
  }
  return m_written > 0;
}
