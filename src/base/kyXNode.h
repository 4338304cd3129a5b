// Nodes of the XML reader's tree: elements, attributes and texts.
//
// Nodes are carved from the parser's memory blocks and released only with the
// whole tree; every name, value and text is a pooled string, so names compare
// by pointer. Attributes, child elements and texts are kept in document order.
#pragma once

#include <cstdint>

#include "kyMem.h"

// Counts are 16-bit; a huge document keeps the largest count rather than wrap
// to a small one.
inline void kyXCountUp(uint16_t& n)
{
  if (n < UINT16_MAX) ++n;
}

class kyTextBuf_C;
struct kyXElem_S;
struct kyXAttr_S;
struct kyXText_S;

enum kyXNodeKind : uint16_t { kyXNodeElem = 2, kyXNodeAttr = 3, kyXNodeText = 4 };

struct kyXNode_S {
  uint16_t kind = 0;
  // Element depth: 0 for the top element; an attribute has its element's + 1,
  // a text its element's + 2.
  uint16_t depth = 0;
  uint16_t reserved1 = 0;
  uint16_t reserved2 = 0;
  kyXElem_S* parent = nullptr;  // NULL for the top element
  kyXNode_S* next = nullptr;    // next sibling of the same kind

  kyXElem_S* GetParent() const { return parent; }
  // 2 * (depth + extra) spaces, at most 40; a pointer into a constant.
  const kyWChar* GetIndent(int extra) const;
};

struct kyXAttr_S : kyXNode_S {
  const kyWChar* name = nullptr;
  const kyWChar* value = nullptr;

  const kyWChar* GetName() const { return name; }
  const kyWChar* GetValue() const { return value; }
  kyXAttr_S* GetNext() const { return static_cast<kyXAttr_S*>(next); }
  // The text must outlive the tree (a pooled string).
  void SetValue(const kyWChar* text) { value = text; }
  // Indent, name="value" and a line end; nothing is escaped.
  void Write(kyTextBuf_C& buf) const;
};

struct kyXText_S : kyXNode_S {
  const kyWChar* text = nullptr;

  const kyWChar* GetText() const { return text; }
  kyXText_S* GetNext() const { return static_cast<kyXText_S*>(next); }
  // The text alone.
  void Write(kyTextBuf_C& buf) const;
};

struct kyXElem_S : kyXNode_S {
  const kyWChar* name = nullptr;
  uint16_t attrCount = 0;
  uint16_t childCount = 0;
  uint16_t textCount = 0;
  uint16_t reserved3 = 0;
  kyXAttr_S* firstAttr = nullptr;
  kyXAttr_S* lastAttr = nullptr;
  kyXElem_S* firstChild = nullptr;
  kyXElem_S* lastChild = nullptr;
  kyXText_S* firstText = nullptr;
  kyXText_S* lastText = nullptr;

  const kyWChar* GetName() const { return name; }
  kyXElem_S* GetNext() const { return static_cast<kyXElem_S*>(next); }
  // The first attribute (NULL when none) into *first; returns the count.
  int GetAttributes(kyXAttr_S** first) const;
  kyXElem_S* GetFirstChild() const { return firstChild; }
  int GetChildCount() const { return childCount; }
  kyXText_S* GetFirstText() const { return firstText; }
  int GetTextCount() const { return textCount; }

  void AddAttr(kyXAttr_S* a);
  void AddChild(kyXElem_S* e);
  void AddText(kyXText_S* t);

  // The element with its attributes and child elements, indented by depth;
  // texts are not written and nothing is escaped.
  void Write(kyTextBuf_C& buf) const;
};
