/*
 * Cuts the received byte stream into "$"-lines or fixed-size replies, as the wait state demands.
 * Feed takes that state and returns the next one, and a change applies from the very next byte, so
 * one read may hold a line and the reply after it. Partial input stays in the buffer between
 * calls.
 */
#include "KestoraFramer.h"

void KestoraFramer::Reset()
{
  m_lineState = 0;
  m_collect = 0;
}

int KestoraFramer::Feed(const uint8_t* bytes, size_t n, int wait, Output& out)
{
  for (size_t i = 0; i < n; ++i) {
    const uint8_t b = bytes[i];
    if (wait == 1 || wait == 3 || wait == 4) {
      if (m_collect > kBufferSize - 1) {
        m_lineState = m_collect = 0;
        continue;
      }
      switch (m_lineState) {
        case 0:
        case 3:
          if (b == '$') {
            m_lineState = 1;
            m_collect = 0;
          }
          break;
        case 1:
          if (b == '\r')
            m_lineState = 2;
          else
            m_buffer[m_collect++] = b;
          break;
        case 2:
          if (b == '\n' || b == '$') {
            out.lines.emplace_back(reinterpret_cast<char*>(m_buffer), size_t(m_collect));
            m_collect = 0;
            m_lineState = b == '\n' ? 3 : 1;
            // A finished line moves 1 to 0, 3 to 1 and 4 to 2.
            wait = wait == 1 ? 0 : wait == 3 ? 1 : 2;
          } else if (m_collect > 10) {
            m_lineState = m_collect = 0;
          } else {
            // A CR not followed by LF or '$' was part of the text, so it is put back.
            m_buffer[m_collect++] = '\r';
            m_buffer[m_collect++] = b;
            m_lineState = 1;
          }
          break;
      }
    } else if (wait == 2 || wait == 5) {
      if (m_collect >= kBufferSize)
        m_collect = 0;  // never past the buffer, whatever came before
      m_buffer[m_collect++] = b;
      const bool done = wait == 2 ? m_collect == 4 : (m_collect == 10 && m_buffer[0] == kEot) || m_collect == 132;
      if (done) {
        out.reply.assign(m_buffer, m_buffer + m_collect);
        out.replied = true;
        m_collect = 0;
        wait = 0;
      }
    }
    // wait state 0: nothing is expected and the byte is lost
  }
  return wait;
}
