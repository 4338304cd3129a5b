// Pointer list: linking, removal, walking, finding and node reuse.
#include "kyPtrList.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

// Distinct item pointers that never need to be dereferenced.
int g_items[2000];
// The address stands for the number: Items gets i back by subtracting g_items. i must stay below
// 2000, the size of the array.
void* It(int i)
{
  return &g_items[i];
}

// The items front to back, checked against the back-to-front walk, the count
// and the head/tail links.
std::vector<int> Items(const kyPtrList_C& list)
{
  std::vector<int> fwd;
  const kyPtrNode_S* last = nullptr;
  for (kyPtrNode_S* n = list.GetHeadPosition(); n; n = n->next) {
    // Each prev must name the node just visited, which for the head means null.
    EXPECT_EQ(n->prev, last);
    fwd.push_back(static_cast<int>(static_cast<int*>(n->item) - g_items));
    last = n;
  }
  // For an empty list last is still null, so the tail must be null as well.
  EXPECT_EQ(list.GetTailPosition(), last);
  // Filled at the front while walking backwards, so it ends up in the same order as fwd.
  std::vector<int> back;
  for (kyPtrNode_S* n = list.GetTailPosition(); n; n = n->prev)
    back.insert(back.begin(), static_cast<int>(static_cast<int*>(n->item) - g_items));
  EXPECT_EQ(back, fwd);
  EXPECT_EQ(list.GetCount(), static_cast<int>(fwd.size()));
  EXPECT_EQ(list.IsEmpty(), fwd.empty());
  EXPECT_EQ(list.GetHeadPosition() == nullptr, fwd.empty());
  return fwd;
}

TEST(kyPtrList, InsertionsLinkHeadTailAndMiddle)
{
  kyPtrList_C list;
  kyPtrNode_S* two = list.AddTail(It(2));
  list.AddTail(It(4));
  list.AddHead(It(0));
  ASSERT_EQ(Items(list), (std::vector<int>{0, 2, 4}));

  // The flag picks the side: true links the new node before the given one, false after it.
  list.InsertAt(two, It(1), true);
  list.InsertAt(two, It(3), false);
  EXPECT_EQ(Items(list), (std::vector<int>{0, 1, 2, 3, 4}));

  // At either end the new node becomes the head or the tail.
  list.InsertAt(list.GetHeadPosition(), It(10), true);
  list.InsertAt(list.GetTailPosition(), It(11), false);
  EXPECT_EQ(Items(list), (std::vector<int>{10, 0, 1, 2, 3, 4, 11}));

  // Without a position nothing is linked, and the count stays at 3 + 2 + 2 = 7.
  EXPECT_EQ(list.InsertAt(nullptr, It(9), true), nullptr);
  EXPECT_EQ(list.GetCount(), 7);
}

TEST(kyPtrList, InsertBeforeOrAfterTheOnlyNode)
{
  kyPtrList_C a;
  // The only node is head and tail at once. Inserting before it may move the head only, and
  // inserting after it, as for b below, the tail only.
  a.InsertAt(a.AddTail(It(1)), It(0), true);
  EXPECT_EQ(Items(a), (std::vector<int>{0, 1}));
  kyPtrList_C b;
  b.InsertAt(b.AddHead(It(0)), It(1), false);
  EXPECT_EQ(Items(b), (std::vector<int>{0, 1}));
}

TEST(kyPtrList, RemovingFromEitherEndAndTheMiddle)
{
  kyPtrList_C list;
  EXPECT_EQ(list.RemoveHead(), nullptr);
  EXPECT_EQ(list.RemoveTail(), nullptr);
  EXPECT_EQ(list.GetHead(), nullptr);
  EXPECT_EQ(list.GetCount(), 0);
  // A null position is ignored and must not lower the count below zero.
  list.RemoveAt(nullptr);
  EXPECT_EQ(list.GetCount(), 0);

  kyPtrNode_S* nodes[5];
  for (int i = 0; i < 5; ++i)
    nodes[i] = list.AddTail(It(i));
  EXPECT_EQ(list.RemoveHead(), It(0));
  EXPECT_EQ(list.RemoveTail(), It(4));
  // With both ends gone 1, 2 and 3 are left, so this removal has to join two neighbours.
  list.RemoveAt(nodes[2]);
  EXPECT_EQ(Items(list), (std::vector<int>{1, 3}));
  // Node 3 is the tail by now, so RemoveAt must move the tail back to node 1.
  list.RemoveAt(nodes[3]);
  EXPECT_EQ(Items(list), (std::vector<int>{1}));
  EXPECT_EQ(list.GetHead(), It(1));
  // Removing the last node has to clear both head and tail.
  list.RemoveAt(nodes[1]);
  EXPECT_EQ(Items(list), std::vector<int>{});
  EXPECT_EQ(list.GetTailPosition(), nullptr);
}

TEST(kyPtrList, FreedNodesAreReusedLastFreedFirst)
{
  kyPtrList_C list;
  kyPtrNode_S* only = list.AddTail(It(0));
  list.RemoveHead();
  // The node is reused although the list was empty in between, so RemoveHead keeps the node pool.
  EXPECT_EQ(list.AddTail(It(1)), only);
  EXPECT_EQ(Items(list), (std::vector<int>{1}));

  kyPtrNode_S* a = list.AddTail(It(2));
  kyPtrNode_S* b = list.AddTail(It(3));
  list.RemoveAt(a);
  list.RemoveAt(b);
  // b was freed after a, so it comes back first.
  EXPECT_EQ(list.AddHead(It(4)), b);
  EXPECT_EQ(list.AddHead(It(5)), a);
  EXPECT_EQ(Items(list), (std::vector<int>{5, 4, 1}));
}

TEST(kyPtrList, RemovingTheCurrentNodeDuringAWalk)
{
  kyPtrList_C list;
  for (int i = 0; i < 10; ++i)
    list.AddTail(It(i));
  // The walk has already moved on when the node it came from is removed.
  kyPtrNode_S* pos = list.GetHeadPosition();
  while (pos) {
    // GetNext returns the item at pos and moves pos on, so the node has to be remembered
    // beforehand to be removed.
    kyPtrNode_S* at = pos;
    int i = static_cast<int>(static_cast<int*>(list.GetNext(pos)) - g_items);
    // Only 1, 4 and 7 stay. The removals thus include the head, the tail and pairs of neighbours
    // such as 2 and 3.
    if (i % 3 != 1)
      list.RemoveAt(at);
  }
  EXPECT_EQ(Items(list), (std::vector<int>{1, 4, 7}));

  // GetNext at the end stays at the end.
  kyPtrNode_S* end = nullptr;
  // GetNext changes the position it is given, so a variable is passed rather than a plain nullptr.
  EXPECT_EQ(list.GetNext(end), nullptr);
  EXPECT_EQ(end, nullptr);
  EXPECT_EQ(list.GetAt(nullptr), nullptr);
}

TEST(kyPtrList, FindFromHeadOrAfterANode)
{
  kyPtrList_C list;
  kyPtrNode_S* first = list.AddTail(It(7));
  list.AddTail(It(8));
  kyPtrNode_S* second = list.AddTail(It(7));
  EXPECT_EQ(list.Find(It(7)), first);
  // A null start node means searching from the head, the same as leaving it out.
  EXPECT_EQ(list.Find(It(7), nullptr), first);
  // The search begins behind the given node, so first does not match itself.
  EXPECT_EQ(list.Find(It(7), first), second);
  EXPECT_EQ(list.Find(It(7), second), nullptr);
  EXPECT_EQ(list.Find(It(9)), nullptr);
  EXPECT_EQ(list.Find(nullptr), nullptr);
}

TEST(kyPtrList, FindIndexCountsFromZeroAndRefusesOutOfRange)
{
  kyPtrList_C list;
  EXPECT_EQ(list.FindIndex(0), nullptr);
  for (int i = 0; i < 7; ++i)
    list.AddTail(It(i));
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(list.GetAt(list.FindIndex(i)), It(i)) << i;
  // 7 equals the count and is the first index past the end. The smallest int is written as a
  // difference because 2147483648 is not an int literal.
  for (int i : {-1, 7, 8, -2147483647 - 1, 2147483647})
    EXPECT_EQ(list.FindIndex(i), nullptr) << i;
}

TEST(kyPtrList, ManyNodesThenEmptiedAndRefilled)
{
  kyPtrList_C list;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 1000; ++i)
      ASSERT_NE(list.AddTail(It(i)), nullptr);
    ASSERT_EQ(list.GetCount(), 1000);
    EXPECT_EQ(list.GetAt(list.FindIndex(999)), It(999));
    // Only this round empties the list node by node, so RemoveAll is tried on a full list and on
    // one that is already empty.
    if (round == 1) {
      for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(list.RemoveHead(), It(i));
    }
    list.RemoveAll();
    EXPECT_EQ(Items(list), std::vector<int>{});
  }
  // An emptied list makes a new node pool on the next insertion.
  kyPtrNode_S* node = list.AddTail(It(3));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(list.GetHeadPosition(), node);
}

TEST(kyPtrList, MoveHandsTheNodesOver)
{
  kyPtrList_C a;
  a.AddTail(It(1));
  a.AddTail(It(2));
  kyPtrList_C b(std::move(a));
  EXPECT_EQ(Items(b), (std::vector<int>{1, 2}));
  // The source must let go of its nodes, or both lists would lead to the same ones.
  EXPECT_EQ(Items(a), std::vector<int>{});
  a.AddTail(It(3));  // the source stays usable
  // b still holds 1 and 2 here; the assignment must drop them and leave only the node taken from
  // a.
  b = std::move(a);
  EXPECT_EQ(Items(b), (std::vector<int>{3}));
}

}  // namespace
