// Doubly linked list of untyped pointers.
//
// The result container of every store query: a query appends record pointers,
// the caller walks the list and empties it. The list owns its nodes, never the
// items. A node pointer is the position of an item; it stays valid until its
// node is removed or the list is emptied.
#pragma once

class kyFixedPool_C;

struct kyPtrNode_S {
  void* item;
  kyPtrNode_S* prev;
  kyPtrNode_S* next;
};

class kyPtrList_C {
public:
  kyPtrList_C() = default;
  ~kyPtrList_C();
  kyPtrList_C(const kyPtrList_C&) = delete;
  kyPtrList_C& operator=(const kyPtrList_C&) = delete;
  kyPtrList_C(kyPtrList_C&& other) noexcept;
  kyPtrList_C& operator=(kyPtrList_C&& other) noexcept;

  // Each insertion returns the new node, or null when no node could be had
  // (the list is then unchanged).
  kyPtrNode_S* AddTail(void* item);
  kyPtrNode_S* AddHead(void* item);
  // Before (flag true) or after the node; a null node inserts nothing.
  kyPtrNode_S* InsertAt(kyPtrNode_S* node, void* item, bool before);

  // Unlink the first or last node and return its item; null when empty.
  void* RemoveHead();
  void* RemoveTail();
  // Unlinks the node; a null node does nothing.
  void RemoveAt(kyPtrNode_S* node);
  // Drops every node at once (the items are untouched) and the node pool.
  void RemoveAll();

  kyPtrNode_S* GetHeadPosition() const { return m_head; }
  kyPtrNode_S* GetTailPosition() const { return m_tail; }
  // The item at pos; pos moves to the next node. A null pos gives null.
  void* GetNext(kyPtrNode_S*& pos) const;
  void* GetAt(const kyPtrNode_S* node) const { return node ? node->item : nullptr; }
  // The first item; null for an empty list.
  void* GetHead() const { return m_head ? m_head->item : nullptr; }
  void* GetTail() const { return m_tail ? m_tail->item : nullptr; }
  // First node holding exactly item, from the head or from the node after `after`.
  kyPtrNode_S* Find(const void* item, const kyPtrNode_S* after = nullptr) const;
  // The node at a 0-based index; null when the index is negative or not below the count.
  kyPtrNode_S* FindIndex(int index) const;

  int GetCount() const { return m_count; }
  bool IsEmpty() const { return m_count == 0; }

private:
  kyPtrNode_S* i_NewNode(void* item);

  kyPtrNode_S* m_head = nullptr;
  kyPtrNode_S* m_tail = nullptr;
  int m_count = 0;
  // Made on the first insertion, dropped by RemoveAll.
  kyFixedPool_C* m_pool = nullptr;
};
