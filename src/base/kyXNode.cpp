// Tree nodes of the XML reader and the writer that turns a tree back into text.
#include "kyXNode.h"

#include "kyTextBuf.h"

namespace {

// Links nodes into a tree and writes a tree back as indented text. The Add methods set the parent
// and append at the tail; Write relies on those parent and next links to find its way through the
// subtree. Depth is not set here: whoever makes a node fills it in, and the indent follows from
// it.
constexpr int kMaxIndent = 40;
// Must hold exactly kMaxIndent spaces: a shorter literal would be padded with NULs and every
// indent would come out short.
const kyWChar kSpaces[kMaxIndent + 1] = u"                                        ";
static_assert(sizeof(kSpaces) / sizeof(kSpaces[0]) == kMaxIndent + 1);

// The node must not be in another list, because its next link is cut here.
template <class N>
void i_Link(N*& first, N*& last, N* node)
{
  node->next = nullptr;
  if (last)
    last->next = node;
  else
    first = node;
  last = node;
}

}  // namespace

const kyWChar* kyXNode_S::GetIndent(int extra) const
{
  long n = 2L * ((long)depth + extra);
  if (n < 0) n = 0;
  if (n > kMaxIndent) n = kMaxIndent;
  // Returns the tail of the constant: depth 3 gives n = 6 and a pointer to offset 34, with 6
  // spaces before the NUL. Depth 25 would give 50 and is held at 40.
  return kSpaces + (kMaxIndent - n);
}

void kyXAttr_S::Write(kyTextBuf_C& buf) const
{
  buf.Append(GetIndent(0));
  buf.Append(name);
  buf.Append(u"=\"");
  buf.Append(value);
  buf.Append(u"\"\n");
}

void kyXText_S::Write(kyTextBuf_C& buf) const
{
  buf.Append(text);
}

int kyXElem_S::GetAttributes(kyXAttr_S** first) const
{
  if (first) *first = firstAttr;
  return attrCount;
}

void kyXElem_S::AddAttr(kyXAttr_S* a)
{
  a->parent = this;
  i_Link(firstAttr, lastAttr, a);
  // The count stops at 65535 while the list goes on growing, so walk the list by its links, not by
  // the count.
  kyXCountUp(attrCount);
}

void kyXElem_S::AddChild(kyXElem_S* e)
{
  e->parent = this;
  i_Link(firstChild, lastChild, e);
  kyXCountUp(childCount);
}

void kyXElem_S::AddText(kyXText_S* t)
{
  t->parent = this;
  i_Link(firstText, lastText, t);
  kyXCountUp(textCount);
}

namespace {

void i_WriteOpen(const kyXElem_S* e, kyTextBuf_C& buf)
{
  buf.Append(e->GetIndent(0));
  buf.Append(u"<");
  buf.Append(e->name);
  // With attributes, each gets its own line and the closing '>' stands on a further one, indented
  // one step deeper than the tag.
  if (e->firstAttr) {
    buf.Append(u"\n");
    for (const kyXAttr_S* a = e->firstAttr; a; a = a->GetNext()) a->Write(buf);
    buf.Append(e->GetIndent(1));
  }
  buf.Append(u">\n");
}

void i_WriteClose(const kyXElem_S* e, kyTextBuf_C& buf)
{
  buf.Append(e->GetIndent(0));
  buf.Append(u"</");
  buf.Append(e->name);
  buf.Append(u">\n");
}

}  // namespace

void kyXElem_S::Write(kyTextBuf_C& buf) const
{
  // Walks the subtree without recursion: a deeply nested document must not
  // exhaust the stack.
  const kyXElem_S* e = this;
  for (;;) {
    i_WriteOpen(e, buf);
    if (e->firstChild) {
      e = e->firstChild;
      continue;
    }
    for (;;) {
      i_WriteClose(e, buf);
      // Tested before next and parent are followed, so that writing an inner element neither runs
      // on into its siblings nor climbs above it.
      if (e == this) return;
      if (e->next) {
        e = e->GetNext();
        break;
      }
      // The last child is closed, so its parent is closed next: for a root holding a and c, with b
      // inside a, the closing order is b, a, c, root.
      e = e->parent;
    }
  }
}
