// The XML reader: file input in pieces, tree building in the expat handlers,
// checks against the tag table, and the writer and statistics of the tree.
#include "kyXParser.h"

#include <new>
#include <string_view>

#include "kyPool.h"
#include "kyStrPool.h"
#include "kyTextBuf.h"
#include "uniFile.h"

namespace {

// Reads a file piece by piece into expat, whose callbacks build the tree. m_current is the open
// element and m_depth the depth its children will get; start and end tags move the two together.
// Names and texts are interned in the pool, nodes are carved from a chain of memory blocks, and
// both must outlive the use of the tree. A rejected tag, attribute or text sets m_stopped, after
// which the handlers ignore the rest and ParseFile feeds no further piece.
constexpr uint32_t kNodeBlockSize = 4096;
constexpr uint32_t kOwnPoolFirstBlock = 4096;
// Code units handed to expat per call.
constexpr int kPieceLen = 4095;

}  // namespace

kyXParser_C::kyXParser_C(kyStrPool_C* pool, const kyXDtdEntry_S* table)
{
  if (pool) {
    m_pool = pool;
  } else {
    m_pool = new (std::nothrow) kyStrPool_C(kOwnPoolFirstBlock);
    m_ownsPool = m_pool != nullptr;
  }
  m_blocks = kyMemBlock_C::Create(kNodeBlockSize);
  if (table) {
    m_hasDtd = true;
    // The table's constructor calls back into AllocNode, Intern and m_log, so the pool and the
    // blocks have to be set up before this line.
    m_dtd = new (std::nothrow) kyXDtd_C(this, table);
    m_dtdFailed = !m_dtd || m_dtd->HasError();
  }
}

kyXParser_C::~kyXParser_C()
{
  kyMemBlock_C::DestroyChain(m_blocks);
  m_blocks = nullptr;
  if (m_ownsPool) delete m_pool;
  m_pool = nullptr;
  // The table's nodes went with the blocks above; this works because kyXDtd_C never touches them
  // when it is destroyed.
  delete m_dtd;
  m_dtd = nullptr;
  m_log.Empty();
  kyFree(m_run);
  Destroy();
}

const kyWChar* kyXParser_C::Intern(const kyWChar* text)
{
  return m_pool ? m_pool->Intern(text) : kyStrPool_C::GetEmpty();
}

// Copies the run into a buffer that is kept between calls, because Intern takes no length and
// needs a terminator. m_runCap counts the terminator: a run of 10 units needs 11.
const kyWChar* kyXParser_C::i_InternN(const kyWChar* text, int len)
{
  if (len <= 0) return Intern(nullptr);
  if ((uint32_t)len + 1 > m_runCap) {
    void* p = kyRealloc(m_run, ((size_t)len + 1) * sizeof(kyWChar));
    if (!p) return Intern(nullptr);
    m_run = (kyWChar*)p;
    m_runCap = (uint32_t)len + 1;
  }
  kyMemCopy(m_run, text, (size_t)len * sizeof(kyWChar));
  m_run[len] = 0;
  return Intern(m_run);
}

void* kyXParser_C::AllocNode(uint32_t n)
{
  if (n >= kNodeBlockSize) return nullptr;
  for (kyMemBlock_C* b = m_blocks; b; b = b->GetNext()) {
    void* p = b->Alloc(n);
    if (p) return p;
  }
  kyMemBlock_C* b = kyMemBlock_C::Create(kNodeBlockSize);
  if (!b) return nullptr;
  // The new block goes to the front, so the next search tries it first; older blocks are still
  // tried for small nodes that fit their remaining space.
  b->SetNext(m_blocks);
  m_blocks = b;
  return b->Alloc(n);
}

template <class N>
N* kyXParser_C::i_NewNode()
{
  void* mem = AllocNode(sizeof(N));
  return mem ? new (mem) N{} : nullptr;
}

bool kyXParser_C::IsBlank(const kyWChar* text, int len)
{
  for (int i = 0; i < len; ++i) {
    kyWChar c = text[i];
    // Carriage return is not in the list: expat already turns CR LF into LF, so one arrives only
    // through a character reference and counts as text.
    if (c != u'\t' && c != u'\n' && c != u' ') return false;
  }
  return true;
}

int kyXParser_C::i_Line() const
{
  return GetCurrentLineNumber();
}

int kyXParser_C::i_Col() const
{
  return GetCurrentColumnNumber();
}

// ---- Reading ----------------------------------------------------------------

bool kyXParser_C::ParseFile(const kyWChar* path)
{
  // A faulty table would give unreliable checks, so the file is not even opened.
  if (m_dtdFailed) {
    m_log.Append(u"--- Parsing failed on init DTD table. \n");
    return false;
  }
  m_stopped = false;
  m_depth = 0;

  kyUniFile_C file;
  if (!file.Open(path, 1, 3)) {
    m_log.Format(u"Error: open %s file failed.\n", path);
    return false;
  }
  if (!Create(u"UTF-16LE", nullptr)) {
    m_log.Format(u"Error: internal error for creating xml parser. (for %s file)\n", path);
    file.Close();
    return false;
  }

  kyWChar piece[kPieceLen];
  bool ok = true;
  bool atEnd = false;
  while (!atEnd) {
    int n = 0;
    while (n < kPieceLen) {
      kyWChar c = file.ReadChar();
      // The file ends at its end or at its first U+0000, whichever comes first.
      if (c == 0) {
        atEnd = true;
        break;
      }
      piece[n++] = c;
    }
    // An empty file leaves here at once; the closing Parse call below then makes expat report that
    // no element was found.
    if (n == 0 || m_stopped) break;
    if (!Parse(piece, n, false)) {
      ok = false;
      break;
    }
  }
  // After a rejected tag the rest of the file was not fed; ending the input
  // there would only replace the reason with expat's complaint about it.
  if (ok && !m_stopped && !Parse(nullptr, 0, true)) ok = false;
  if (!ok) {
    m_log.Format(u"Error: %S (ln:%d, col:%d).\n", GetErrorString(), i_Line(), i_Col());
  }
  file.Close();

  bool success = ok && !m_stopped;
  m_log.Append(u"--- Parsing ");
  m_log.Append(path);
  m_log.Append(success ? u" successed. \n" : u" failed. \n");
  return success;
}

// Called from within Create once the expat handle exists; without these switches expat would parse
// the file and no tree would be built.
void kyXParser_C::OnPostCreate()
{
  SetStartElementHandler(true);
  SetEndElementHandler(true);
  SetCharacterDataHandler(true);
}

void kyXParser_C::OnStartElement(const kyWChar* name, const kyWChar** attrs)
{
  if (m_stopped) return;
  // The name lies in a scratch buffer that the next callback overwrites, and the table compares
  // pointers, so the pooled string is used from here on.
  const kyWChar* tag = Intern(name);

  if (m_hasDtd && m_dtd) {
    if (!m_dtd->CheckTag(tag, m_current ? m_current->name : nullptr, m_depth)) {
      m_log.Format(u"Error: Invalid tag name %s (ln:%d, col:%d).\n", name, i_Line(), i_Col());
      m_stopped = true;
      return;
    }
    // Names and values alternate up to a NULL, hence the step of 2. All attributes are checked
    // before a node is made, so a rejected element leaves no trace in the tree.
    for (int i = 0; attrs && attrs[i]; i += 2) {
      const kyWChar* value = attrs[i + 1] ? attrs[i + 1] : u"";
      if (!m_dtd->CheckAttr(tag, Intern(attrs[i]), Intern(value))) {
        m_log.Format(u"Error: Invalid tag (%s) attribute %s=%s (ln:%d, col:%d).\n", name, attrs[i],
                     value, i_Line(), i_Col());
        m_stopped = true;
        return;
      }
    }
  }

  kyXElem_S* e = i_NewNode<kyXElem_S>();
  if (!e) return;
  e->kind = kyXNodeElem;
  e->name = tag;
  e->depth = (uint16_t)(m_depth < UINT16_MAX ? m_depth : UINT16_MAX);
  if (m_depth == 0)
    m_root = e;
  else if (m_current)
    m_current->AddChild(e);
  m_current = e;
  // From here m_depth is one more than the element's depth, which is what its attributes get: 1
  // for those of the top element.
  ++m_depth;

  for (int i = 0; attrs && attrs[i]; i += 2) {
    kyXAttr_S* a = i_NewNode<kyXAttr_S>();
    if (!a) continue;
    a->kind = kyXNodeAttr;
    a->depth = (uint16_t)(m_depth < UINT16_MAX ? m_depth : UINT16_MAX);
    a->name = Intern(attrs[i]);
    a->value = Intern(nullptr);
    e->AddAttr(a);
    a->SetValue(Intern(attrs[i + 1]));
  }
}

void kyXParser_C::OnEndElement(const kyWChar* name)
{
  (void)name;
  // After an error the rejected elements were never added, so their end tags
  // must not move the reading position out of the element that is open.
  if (m_stopped) return;
  if (m_current) {
    // Closing the top element leaves m_current null and m_depth 0, while m_root keeps the tree.
    m_current = m_current->parent;
    --m_depth;
  }
}

void kyXParser_C::OnCharacterData(const kyWChar* text, int len)
{
  // The first error is the one reported; later text is not looked at.
  if (m_stopped) return;
  // Dropped before the checks, so that line breaks and indentation between tags pass even where
  // the table allows no text.
  if (IsBlank(text, len)) return;
  std::u16string_view run(text, (size_t)len);
  if (!m_current) {
    m_log.Format(u"Error: invalid characters %s (ln:%d, col:%d).\n", run, i_Line(), i_Col());
    m_stopped = true;
    return;
  }
  if (m_hasDtd && m_dtd && !m_dtd->TextAllowed(m_current->name)) {
    m_log.Format(u"Error: invalid characters %s in tag (%s) (ln:%d, col:%d).\n", run,
                 m_current->name, i_Line(), i_Col());
    m_stopped = true;
    return;
  }
  // Expat may deliver one stretch of text in several calls, and each non-blank one becomes a node
  // of its own.
  kyXText_S* t = i_NewNode<kyXText_S>();
  if (!t) return;
  t->kind = kyXNodeText;
  // Inside the top element m_depth is 1, so its text gets depth 2.
  int d = m_depth + 1;
  t->depth = (uint16_t)(d < UINT16_MAX ? d : UINT16_MAX);
  t->text = i_InternN(text, len);
  m_current->AddText(t);
}

// ---- Writing and statistics -------------------------------------------------

bool kyXParser_C::Save(const kyWChar* path) const
{
  // The test is for a top element, not for a successful parse: a tree cut short by an error is
  // written as far as it was built.
  if (!m_root) return false;
  kyTextBuf_C buf(0);
  m_root->Write(buf);
  return buf.SaveToFile(path, 3);
}

uint32_t kyXParser_C::GetMemoryUse(uint32_t* total) const
{
  uint32_t used = 0;
  uint32_t all = 0;
  for (const kyMemBlock_C* b = m_blocks; b; b = b->GetNext()) {
    all += b->GetSize();
    used += b->GetSize() - b->GetFree();
  }
  // A pool handed in by the caller may serve others too, so its memory is left out of both
  // figures.
  if (m_ownsPool && m_pool) {
    uint32_t poolTotal = 0;
    used += m_pool->GetMemoryUse(&poolTotal);
    all += poolTotal;
  }
  if (total) *total += all;
  return used;
}
