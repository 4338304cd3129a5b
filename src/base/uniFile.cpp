// Text files with byte-order marks.
#include "uniFile.h"

#include "kySys.h"

namespace {

constexpr kyWChar kLF = 0x0A;

// A lone surrogate in a UTF-8 file becomes U+FFFD: EF BF BD.
int PutReplacement(kyUtf8* out) { return kyEncodeUtf8(kyUniReplacement, out); }

}  // namespace

kyUniFile_C::~kyUniFile_C() { Close(); }

bool kyUniFile_C::Open(const kyWChar* path, int mode, int encoding, bool exclusive)
{
  if (m_open)
    return false;
  const bool reading = mode == kyUniFileRead;
  if (!reading && (encoding < kyTextEncUtf8 || encoding > kyTextEncUtf16))
    return false;
  if (reading && (encoding < kyTextEncDetect || encoding > kyTextEncUtf16))
    return false;

  m_eof = false;
  m_writeFailed = false;
  m_unget = -1;
  m_pendingLow = 0;
  m_pendingHigh = 0;
  m_decoder.Reset();

  if (!reading) {
    FILE* f = kyFOpen(path, exclusive ? u"wbx" : u"wb");
    if (!f)
      return false;
    m_file = f;
    m_mode = mode;
    m_encoding = encoding;
    m_open = true;
    static const kyUtf8 kUtf16Mark[] = {0xFF, 0xFE};
    static const kyUtf8 kUtf8Mark[] = {0xEF, 0xBB, 0xBF};
    if (encoding == kyTextEncUtf16)
      i_Put(kUtf16Mark, 2);
    else if (encoding == kyTextEncUtf8Bom)
      i_Put(kUtf8Mark, 3);
    return true;
  }

  FILE* f = kyFOpen(path, u"rb");
  if (!f)
    return false;
  int detected = kyTextEncUtf8Bom;
  int b0 = std::getc(f);
  int b1 = b0 == EOF ? EOF : std::getc(f);
  if (b0 == 0xFF && b1 == 0xFE) {
    detected = kyTextEncUtf16;
  } else if (b0 == 0xEF && b1 == 0xBB) {
    // EF BB not followed by BF is text: read it from the start.
    if (std::getc(f) != 0xBF)
      std::rewind(f);
  } else {
    std::rewind(f);
  }
  if (encoding != kyTextEncDetect && encoding != detected) {
    std::fclose(f);
    return false;
  }
  m_file = f;
  m_mode = mode;
  m_encoding = detected;
  m_open = true;
  return true;
}

bool kyUniFile_C::Close()
{
  if (!m_open && !m_file)
    return true;
  bool ok = true;
  if (m_file) {
    if (i_Writing() && m_pendingHigh) {
      kyUtf8 bytes[4];
      i_Put(bytes, static_cast<size_t>(PutReplacement(bytes)));
      m_pendingHigh = 0;
    }
    ok = !m_writeFailed;
    if (std::fclose(m_file) != 0 && i_Writing())
      ok = false;
  }
  m_file = nullptr;
  m_open = false;
  return ok;
}

// ---- Reading --------------------------------------------------------------

int kyUniFile_C::i_NextUnit()
{
  if (m_unget >= 0) {
    int u = m_unget;
    m_unget = -1;
    return u;
  }
  if (m_pendingLow) {
    int u = m_pendingLow;
    m_pendingLow = 0;
    return u;
  }
  if (m_eof)
    return -1;
  if (m_encoding == kyTextEncUtf16) {
    int lo = std::getc(m_file);
    int hi = lo == EOF ? EOF : std::getc(m_file);
    if (hi == EOF) {
      // A single byte left over is not a code unit.
      m_eof = true;
      return -1;
    }
    return lo | (hi << 8);
  }
  // UTF-8: decode up to one character; ill-formed bytes become U+FFFD.
  for (;;) {
    int b = std::getc(m_file);
    if (b == EOF) {
      m_eof = true;
      if (m_decoder.Pending()) {
        m_decoder.Reset();
        return static_cast<int>(kyUniReplacement);
      }
      return -1;
    }
    kyUtf32 cp = 0;
    kyUtf8Decoder_C::Step st = m_decoder.Feed(static_cast<kyUtf8>(b), cp);
    if (st == kyUtf8Decoder_C::More)
      continue;
    if (st == kyUtf8Decoder_C::CharAndAgain)
      std::ungetc(b, m_file);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      m_pendingLow = static_cast<kyWChar>(0xDC00 + (cp & 0x3FF));
      return static_cast<int>(0xD800 + (cp >> 10));
    }
    return static_cast<int>(cp);
  }
}

kyWChar kyUniFile_C::ReadChar()
{
  if (!i_Reading())
    return 0xFFFF;
  int u = i_NextUnit();
  return u < 0 ? 0 : static_cast<kyWChar>(u);
}

int kyUniFile_C::ReadLine(const kyWChar** out)
{
  thread_local kyWChar line[kyUniLineSize];
  if (!i_Reading()) {
    if (out)
      *out = nullptr;
    return -1;
  }
  constexpr int kMax = kyUniLineSize - 1;
  int n = 0;
  bool ended = false;  // the line's LF was consumed
  while (n < kMax) {
    int u = i_NextUnit();
    if (u < 0)
      break;
    if (u == kLF) {
      ended = true;
      break;
    }
    // Keep a surrogate pair in one piece.
    if (kyIsHighSurrogate(static_cast<kyUtf32>(u)) && n == kMax - 1) {
      m_unget = u;
      break;
    }
    line[n++] = static_cast<kyWChar>(u);
  }
  if (!ended && n == kMax) {
    // A line of exactly the piece size: take its LF now rather than hand out
    // an empty line for it on the next call.
    int u = i_NextUnit();
    if (u >= 0 && u != kLF)
      m_unget = u;
  }
  line[n] = 0;
  if (out)
    *out = line;
  if (n == 0 && !ended && m_unget < 0 && m_eof)
    return -1;
  return n;
}

// ---- Writing --------------------------------------------------------------

void kyUniFile_C::i_Put(const kyUtf8* bytes, size_t n)
{
  if (n && std::fwrite(bytes, 1, n, m_file) != n)
    m_writeFailed = true;
}

int kyUniFile_C::i_Encode(kyWChar c, kyUtf8* out)
{
  if (m_encoding == kyTextEncUtf16) {
    int n = 0;
    if (c == kLF) {
      out[n++] = 0x0D;
      out[n++] = 0x00;
    }
    out[n++] = static_cast<kyUtf8>(c & 0xFF);
    out[n++] = static_cast<kyUtf8>(c >> 8);
    return n;
  }
  // UTF-8: a surrogate pair becomes one four-byte character; an unpaired
  // surrogate becomes U+FFFD. NUL writes nothing.
  int n = 0;
  if (m_pendingHigh) {
    if (kyIsLowSurrogate(c)) {
      const kyUtf16 pair[2] = {m_pendingHigh, c};
      const kyUtf16* src = pair;
      kyUtf8* dst = out;
      m_pendingHigh = 0;
      kyUtf16ToUtf8(src, pair + 2, dst, out + 4, kyUtfStrict);
      return static_cast<int>(dst - out);
    }
    m_pendingHigh = 0;
    n += PutReplacement(out);
  }
  if (kyIsHighSurrogate(c)) {
    m_pendingHigh = c;
    return n;
  }
  if (kyIsLowSurrogate(c))
    return n + PutReplacement(out + n);
  if (c == 0)
    return n;
  return n + kyEncodeUtf8(c, out + n);
}

bool kyUniFile_C::WriteChar(kyWChar c)
{
  if (!i_Writing())
    return false;
  kyUtf8 bytes[8];
  i_Put(bytes, static_cast<size_t>(i_Encode(c, bytes)));
  return true;
}

int kyUniFile_C::Write(const kyWChar* text, int n)
{
  if (!i_Writing())
    return -1;
  if (!text || n <= 0)
    return 0;
  // Encode in chunks: exporters write megabytes through here.
  kyUtf8 chunk[8192];
  size_t used = 0;
  const bool utf8 = m_encoding != kyTextEncUtf16;
  for (int i = 0; i < n; ++i) {
    if (used > sizeof(chunk) - 8) {
      i_Put(chunk, used);
      used = 0;
    }
    // ASCII (but NUL) is its own UTF-8 byte: most of an export's text.
    const kyWChar c = text[i];
    if (utf8 && !m_pendingHigh && c - 1u < 0x7Fu) {
      chunk[used++] = static_cast<kyUtf8>(c);
      continue;
    }
    used += static_cast<size_t>(i_Encode(c, chunk + used));
  }
  i_Put(chunk, used);
  return n;
}
