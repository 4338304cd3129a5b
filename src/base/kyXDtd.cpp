// Tag table of the XML reader: built once from a compiled-in table, then
// consulted for every start tag, attribute and text run.
#include "kyXDtd.h"

#include <new>

#include "kyStrPool.h"
#include "kyXNode.h"
#include "kyXParser.h"

namespace {

// Turns table rows into linked lists of tags, each with its allowed parents and attribute specs,
// and answers the reader's checks from them. Build links all tags first, then fills in parents and
// attributes; a fault in a row is logged and remembered in m_failed while the remaining rows are
// still read. Nodes, names and messages belong to the owner parser, so its blocks and pool must
// exist before construction. Lookups compare name pointers, not text.
struct TypeLetter_S {
  kyWChar letter;
  kyXAttrType type;
};

const TypeLetter_S kTypeLetters[] = {
    {u'S', kyXAttrS}, {u'F', kyXAttrF}, {u'O', kyXAttrO}, {u'A', kyXAttrA},
    {u'P', kyXAttrP}, {u'T', kyXAttrT}, {u'N', kyXAttrN},
};

template <class N>
void i_DtdLink(N*& first, N*& last, N* node)
{
  if (last)
    last->next = node;
  else
    first = node;
  last = node;
}

}  // namespace

kyXDtd_C::kyXDtd_C(kyXParser_C* owner, const kyXDtdEntry_S* table) : m_owner(owner)
{
  Build(table);
}

// Records a failed allocation in m_failed, so callers can simply stop and HasError still tells of
// it.
void* kyXDtd_C::i_Node(uint32_t bytes)
{
  void* p = m_owner->AllocNode(bytes);
  if (!p) m_failed = true;
  return p;
}

void kyXDtd_C::i_Log()
{
  m_owner->m_log.AppendStr(m_scratch);
}

bool kyXDtd_C::Build(const kyXDtdEntry_S* table)
{
  if (!table) return !m_failed;

  // First pass: every tag, so that a parent may be named before its own row.
  kyXDtdTag_S* firstNew = nullptr;
  for (const kyXDtdEntry_S* row = table; row->tag; ++row) {
    void* mem = i_Node(sizeof(kyXDtdTag_S));
    if (!mem) return false;
    kyXDtdTag_S* tag = new (mem) kyXDtdTag_S{};
    tag->name = m_owner->Intern(row->tag);
    tag->textAllowed = row->textAllowed;
    tag->rootAllowed = 1;
    i_DtdLink(m_first, m_last, tag);
    // A further Build call appends behind tags already there, so the second pass must start at
    // this call's first tag, not at m_first.
    if (!firstNew) firstNew = tag;
    ++m_tagCount;
  }

  // Second pass: parents and attributes, row by row with its tag.
  kyXDtdTag_S* tag = firstNew;
  // Rows and tags advance together; this relies on the first pass having linked one tag per row in
  // row order.
  for (const kyXDtdEntry_S* row = table; row->tag && tag; ++row, tag = tag->next) {
    if (row->parentCount != 0) {
      kyWStr_C list(row->parentList);
      list.Trim(u' ');
      kyWChar** tokens = nullptr;
      int n = list.Split(u":", tokens);
      // The count guards against a mistyped list: "a:b" with a parentCount of 3 splits into 2
      // names and is refused whole.
      if (n != row->parentCount) {
        m_scratch.Format(u"Error: (DTD table) parent no (%d), and list (%s) are not consistent in tag (%s)\n",
                         row->parentCount, list, row->tag);
        i_Log();
        m_failed = true;
      } else {
        for (int i = 0; i < n; ++i) {
          kyXDtdTag_S* parent = FindTag(m_owner->Intern(tokens[i]));
          if (!parent) {
            m_scratch.Format(u"Error: (DTD table) can not find the parent tag (%s) of tag (%s)\n",
                             tokens[i], row->tag);
            i_Log();
            m_failed = true;
            continue;
          }
          void* mem = i_Node(sizeof(kyXDtdRef_S));
          if (!mem) break;
          kyXDtdRef_S* ref = new (mem) kyXDtdRef_S{};
          ref->tag = parent;
          i_DtdLink(tag->firstParent, tag->lastParent, ref);
          kyXCountUp(tag->parentCount);
          // One resolved parent is enough to bar the tag from the top; a row with parentCount 0
          // never gets here and keeps rootAllowed at 1.
          tag->rootAllowed = 0;
        }
      }
      kyWStr_C::FreeSplit(tokens);
    }

    if (row->attrCount != 0) {
      kyWStr_C list(row->attrList);
      list.Trim(u' ');
      kyWChar** tokens = nullptr;
      int n = list.Split(u";", tokens);
      if (n != row->attrCount) {
        m_scratch.Format(u"Error: (DTD table) attribute no (%d), and list (%s) are not consistent in tag (%s)\n",
                         row->attrCount, list, row->tag);
        i_Log();
        m_failed = true;
      } else {
        for (int i = 0; i < n; ++i)
          if (!i_AddAttrSpec(tag, tokens[i])) m_failed = true;
      }
      kyWStr_C::FreeSplit(tokens);
    }
  }
  return !m_failed;
}

// Splits one spec at ':' into name, type letter and values: "kind:F:a:b" gives 4 parts, so type F
// and the values a and b. For letters other than F and O, parts after the second are ignored.
bool kyXDtd_C::i_AddAttrSpec(kyXDtdTag_S* tag, const kyWChar* token)
{
  kyWStr_C entry(token);
  kyWChar** parts = nullptr;
  int n = entry.Split(u":", parts);
  int type = 0;
  // Type 0 is no member of kyXAttrType, so it marks a missing, overlong or unknown letter.
  if (n >= 2 && kyWcsLen(parts[1]) == 1) {
    for (const TypeLetter_S& t : kTypeLetters)
      if (t.letter == parts[1][0]) type = t.type;
  }
  if (type == 0) {
    m_scratch.Format(u"Error: (DTD table), wrong attribute data (%s).\n", token);
    i_Log();
    kyWStr_C::FreeSplit(parts);
    return false;
  }

  void* mem = i_Node(sizeof(kyXDtdAttr_S));
  if (!mem) {
    kyWStr_C::FreeSplit(parts);
    return false;
  }
  kyXDtdAttr_S* attr = new (mem) kyXDtdAttr_S{};
  attr->name = m_owner->Intern(parts[0]);
  attr->type = type;
  if (type == kyXAttrF || type == kyXAttrO) {
    for (int i = 2; i < n; ++i) {
      void* vm = i_Node(sizeof(kyXDtdValue_S));
      if (!vm) break;
      kyXDtdValue_S* v = new (vm) kyXDtdValue_S{};
      v->value = m_owner->Intern(parts[i]);
      i_DtdLink(attr->firstValue, attr->lastValue, v);
      kyXCountUp(attr->valueCount);
    }
  }
  i_DtdLink(tag->firstAttr, tag->lastAttr, attr);
  kyXCountUp(tag->attrCount);
  kyWStr_C::FreeSplit(parts);
  return true;
}

// The pointer comparison finds a tag only if the name was interned in the owner's pool. Of two
// rows with the same tag, the earlier one answers.
kyXDtdTag_S* kyXDtd_C::FindTag(const kyWChar* name) const
{
  for (kyXDtdTag_S* t = m_first; t; t = t->next)
    if (t->name == name) return t;
  return nullptr;
}

bool kyXDtd_C::CheckTag(const kyWChar* tag, const kyWChar* parent, int depth) const
{
  const kyXDtdTag_S* t = FindTag(tag);
  if (!t) return false;
  // At the top there is no enclosing element, so the parent list is not consulted.
  if (depth == 0) return t->rootAllowed != 0;
  for (const kyXDtdRef_S* r = t->firstParent; r; r = r->next)
    if (r->tag->name == parent) return true;
  return false;
}

bool kyXDtd_C::CheckAttr(const kyWChar* tag, const kyWChar* name, const kyWChar* value) const
{
  const kyXDtdTag_S* t = FindTag(tag);
  if (!t) return false;
  for (const kyXDtdAttr_S* a = t->firstAttr; a; a = a->next) {
    if (a->name != name) continue;
    // Every type accepts every value; the value lists of F and O are kept for
    // tables that may one day want them.
    (void)value;
    return true;
  }
  return false;
}

bool kyXDtd_C::TextAllowed(const kyWChar* tag) const
{
  // An unknown tag takes no text.
  const kyXDtdTag_S* t = FindTag(tag);
  return t && t->textAllowed != 0;
}
