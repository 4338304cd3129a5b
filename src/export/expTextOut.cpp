// Streaming text buffer of the exchange-format writers.
#include "expTextOut.h"

#include "kySys.h"
#include "kyUnicode.h"

expTextOut_C::~expTextOut_C() { i_Discard(); }

void expTextOut_C::i_Discard()
{
  if (!m_file.IsOpen())
    return;
  m_file.Close();
  m_saver.Abort();
}

bool expTextOut_C::StreamTo(const kyWChar* path, int encoding)
{
  if (!path || !*path || m_file.IsOpen() || encoding < kyTextEncUtf8 || encoding > kyTextEncUtf16)
    return false;
  // The saver's temporary file takes the target's place (or its bytes go
  // into a device or FIFO) only once the whole text is out.
  if (!m_saver.Begin(kyWcsToUtf8(path)))
    return false;
  if (!m_file.Open(kyUtf8ToWcs(m_saver.Path().c_str()).c_str(), kyUniFileWrite, encoding)) {
    m_saver.Abort();
    return false;
  }
  m_written = 0;
  return true;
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
  if (!m_file.Close() || !m_saver.Commit()) {
    m_saver.Abort();
    return false;
  }
  return m_written > 0;
}
