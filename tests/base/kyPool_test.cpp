// Memory blocks, fixed-size pools and the integer array.
#include "kyIntVec.h"
#include "kyMem.h"
#include "kyPool.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <set>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Compares byte by byte and stops at the first nonzero one; n = 0 gives true. Callers below pass
// the pool's rounded element size, so the padding behind the requested bytes is checked too.
bool AllZero(const void* p, size_t n)
{
  const unsigned char* b = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; ++i)
    if (b[i])
      return false;
  return true;
}

TEST(kyMemBlock, HandsOutAlignedZeroedPiecesUntilFull)
{
  kyMemBlock_C block(64);
  ASSERT_EQ(block.GetSize(), 64u);
  char* a = static_cast<char*>(block.Alloc(5));
  char* b = static_cast<char*>(block.Alloc(1));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // The 5-byte piece takes up a whole alignment step, so the next one starts kyPieceAlign bytes
  // on, not 5.
  EXPECT_EQ(b - a, static_cast<ptrdiff_t>(kyPieceAlign));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % kyPieceAlign, 0u);
  EXPECT_EQ(block.GetFree(), 64u - 2 * kyPieceAlign);
  // Reading 64 bytes from the first piece also covers the room that was not handed out yet.
  EXPECT_TRUE(AllZero(a, 64));
}

TEST(kyMemBlock, SmallRemainderRefusesFurtherPieces)
{
  // 5 bytes round up to the whole 8 left; nothing remains for even one byte.
  kyMemBlock_C block(8);
  EXPECT_NE(block.Alloc(5), nullptr);
  EXPECT_EQ(block.GetFree(), 0u);
  EXPECT_EQ(block.Alloc(1), nullptr);
  EXPECT_EQ(block.GetFree(), 0u);
}

TEST(kyMemBlock, HugeRequestDoesNotWrapOnRounding)
{
  kyMemBlock_C block(64);
  // Rounding either of these sizes up to the piece boundary in 32 bits would wrap to 0, and a size
  // of 0 would seem to fit. The refusal has to come before such a sum is used.
  EXPECT_EQ(block.Alloc(UINT32_MAX), nullptr);
  EXPECT_EQ(block.Alloc(UINT32_MAX - 3), nullptr);
  EXPECT_EQ(block.GetFree(), 64u);
  // The refused requests took nothing, so an exact fit of all 64 bytes still succeeds.
  EXPECT_NE(block.Alloc(64), nullptr);
}

TEST(kyMemBlock, ContainsExactlyItsOwnBytes)
{
  kyMemBlock_C block(32);
  const char* base = static_cast<const char*>(block.GetBase());
  int other = 0;
  EXPECT_TRUE(block.Contains(base));
  // The range is half open: base + 31 is the last byte inside, base + 32 is already outside.
  EXPECT_TRUE(block.Contains(base + 31));
  EXPECT_FALSE(block.Contains(base + 32));
  EXPECT_FALSE(block.Contains(base - 1));
  EXPECT_FALSE(block.Contains(&other));
  EXPECT_FALSE(block.Contains(nullptr));
}

TEST(kyMemBlock, ChainIsDestroyedWhole)
{
  kyMemBlock_C* head = kyMemBlock_C::Create(16);
  ASSERT_NE(head, nullptr);
  for (int i = 0; i < 3; ++i) {
    kyMemBlock_C* b = kyMemBlock_C::Create(16);
    // The old head is linked behind the new block before head moves on. After the loop head leads
    // to all four blocks, which DestroyChain needs to reach them.
    b->SetNext(head);
    head = b;
  }
  kyMemBlock_C::DestroyChain(head);  // ASan reports any block left behind.
}

// One row: the element size asked for, the growth argument, and the elements per block that must
// come out.
struct PoolShape {
  uint32_t elemSize, growth, wantPerBlock;
};

TEST(kyFixedPool, ElementSizeAndCountPerBlock)
{
  // The count is the next multiple of 64 above the growth: 63 gives 64, but 64 itself already
  // gives 128, and 1000 gives 1024. The element size has no part in it.
  const PoolShape cases[] = {
      {1, 0, 64},   {12, 64, 128}, {24, 63, 64}, {24, 64, 128},
      {24, 127, 128}, {24, 128, 192}, {100, 1000, 1024},
  };
  for (const PoolShape& c : cases) {
    kyFixedPool_C pool(c.elemSize, c.growth);
    SCOPED_TRACE(testing::Message() << "elemSize " << c.elemSize << " growth " << c.growth);
    EXPECT_EQ(pool.GetPerBlock(), c.wantPerBlock);
    // At least the free-list link, rounded to the piece boundary.
    EXPECT_GE(pool.GetElemSize(), c.elemSize);
    EXPECT_GE(pool.GetElemSize(), sizeof(void*));
    EXPECT_EQ(pool.GetElemSize() % kyPieceAlign, 0u);
    // Rounding may add less than one alignment step, so an element is never a whole step larger
    // than it needs to be.
    EXPECT_LT(pool.GetElemSize(), std::max<size_t>(c.elemSize, sizeof(void*)) + kyPieceAlign);
    EXPECT_EQ(pool.GetBlockBytes(), pool.GetElemSize() * pool.GetPerBlock());
  }
}

TEST(kyFixedPool, LastFreedIsReusedFirstAndComesBackZeroed)
{
  kyFixedPool_C pool(20, 0);
  void* a = pool.Alloc();
  void* b = pool.Alloc();
  void* c = pool.Alloc();
  ASSERT_TRUE(a && b && c);
  // The elements are dirtied so that the zeros seen after reuse can only come from the pool
  // clearing them.
  std::memset(a, 0xAB, 20);
  std::memset(b, 0xCD, 20);
  pool.Free(a);
  pool.Free(b);
  // a was freed first and b second, so b lies on top of the free list and a below it.
  EXPECT_EQ(pool.Alloc(), b);
  EXPECT_TRUE(AllZero(b, pool.GetElemSize()));
  EXPECT_EQ(pool.Alloc(), a);
  EXPECT_TRUE(AllZero(a, pool.GetElemSize()));
  // Both freed elements are in use again, so this one must be fresh; c was never freed and must
  // not be handed out twice.
  EXPECT_NE(pool.Alloc(), c);
}

TEST(kyFixedPool, ElementsNeverOverlapAcrossBlocks)
{
  kyFixedPool_C pool(12, 0);
  // With 64 per block this is 197 elements: the first block's 64, the second's 128 and 5 in a
  // third.
  const uint32_t n = pool.GetPerBlock() * 3 + 5;
  std::vector<unsigned char*> elems;
  for (uint32_t i = 0; i < n; ++i) {
    unsigned char* e = static_cast<unsigned char*>(pool.Alloc());
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(AllZero(e, pool.GetElemSize()));
    // The lowest bit is set so that no pattern is zero, and the whole rounded element is written,
    // not only the 12 bytes asked for.
    std::memset(e, static_cast<int>(i & 0xFF) | 1, pool.GetElemSize());
    elems.push_back(e);
  }
  // One block's elements are handed out in address order.
  for (uint32_t i = 1; i < pool.GetPerBlock(); ++i)
    EXPECT_EQ(elems[i] - elems[i - 1], static_cast<ptrdiff_t>(pool.GetElemSize()));
  // Compared only after the last write, so an element that reached into an earlier one shows up
  // here.
  for (uint32_t i = 0; i < n; ++i)
    for (uint32_t k = 0; k < pool.GetElemSize(); ++k)
      ASSERT_EQ(elems[i][k], static_cast<unsigned char>((i & 0xFF) | 1)) << "element " << i;
  EXPECT_EQ(std::set<unsigned char*>(elems.begin(), elems.end()).size(), n);
}

TEST(kyFixedPool, LaterBlocksGrowUpToEightMebibytes)
{
  // Each block's elements are handed out in address order: a run of
  // neighbours as long as the block shows its size. Blocks of 2 MiB and more
  // come from the system in huge pages: they start on a 2 MiB boundary and
  // are zero.
  constexpr uintptr_t kHuge = uintptr_t(2) << 20;
  for (uint32_t elemSize : {16u, 4096u}) {
    kyFixedPool_C pool(elemSize, 0);
    std::vector<unsigned char*> elems;
    // 127 is 1 + 2 + 4 + ... + 64, so plain doubling would fill exactly seven blocks. With
    // 4096-byte elements the cap ends the doubling sooner and the same 8128 elements take eight.
    for (uint32_t i = 0; i < pool.GetPerBlock() * 127; ++i)
      elems.push_back(static_cast<unsigned char*>(pool.Alloc()));
    std::vector<size_t> runs{1};
    std::vector<unsigned char*> starts{elems[0]};
    for (size_t i = 1; i < elems.size(); ++i) {
      // A step of exactly one element continues the run; any other distance counts as the start of
      // a new block.
      if (elems[i] - elems[i - 1] == static_cast<ptrdiff_t>(pool.GetElemSize())) {
        ++runs.back();
      } else {
        runs.push_back(1);
        starts.push_back(elems[i]);
      }
    }
    // The cap in elements: 8 MiB of 4096-byte elements is 2048. It never falls below the first
    // block's count.
    const size_t cap = std::max<size_t>(pool.GetPerBlock(), (8u << 20) / pool.GetElemSize());
    // The last run is left out, as its block may be handed out only in part.
    for (size_t b = 0; b + 1 < runs.size(); ++b) {
      // For 4096-byte elements the runs are 64, 128, 256, 512, 1024, 2048 and then 2048 again.
      EXPECT_EQ(runs[b], std::min<size_t>(pool.GetPerBlock() << b, cap)) << elemSize << " block " << b;
      // 512 elements of 4096 bytes are the first block to reach 2 MiB. The 16-byte pool stays
      // below it here, with 64 KiB in its largest block.
      if (runs[b] * pool.GetElemSize() >= kHuge) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(starts[b]) % kHuge, 0u) << elemSize << " block " << b;
      }
    }
    for (unsigned char* e : elems)
      ASSERT_TRUE(AllZero(e, pool.GetElemSize()));
  }
}

TEST(kyFixedPool, FreeAllReleasesEverythingAndThePoolStaysUsable)
{
  kyFixedPool_C* pool = new kyFixedPool_C(16, 0);
  // 200 elements need more than the first block of 64, so FreeAll has several blocks to release.
  for (int i = 0; i < 200; ++i)
    ASSERT_NE(pool->Alloc(), nullptr);
  pool->FreeAll();
  void* e = pool->Alloc();
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(AllZero(e, pool->GetElemSize()));
  pool->Destroy();
}

// An array doubling from the heap into huge pages and on: at every step the
// bytes written so far are still there and the new room reads zero.
TEST(kyArray, GrowingKeepsTheBytesAndZeroesTheRest)
{
  const size_t sizes[] = {4096, kyPagesGranule / 2, kyPagesGranule, 2 * kyPagesGranule + 8, 5 * kyPagesGranule,
                          16 * kyPagesGranule};
  // The values run from 1 to 251, so a lost byte that reads zero is noticed. The pattern repeats
  // every 251 bytes, so data shifted by a 4096-byte page would not match either.
  auto fill = [](unsigned char* p, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i)
      p[i] = static_cast<unsigned char>(i * 131 % 251 + 1);
  };
  auto* a = static_cast<unsigned char*>(kyArrayAlloc(sizes[0]));
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(AllZero(a, sizes[0]));
  fill(a, 0, sizes[0]);
  for (size_t k = 1; k < std::size(sizes); ++k) {
    SCOPED_TRACE(sizes[k]);
    // The array may move, so a is replaced at each step. The old size goes in along with the new
    // one.
    a = static_cast<unsigned char*>(kyArrayGrow(a, sizes[k - 1], sizes[k]));
    ASSERT_NE(a, nullptr);
    // Mismatches are summed, so a damaged array gives one failure instead of one for each byte.
    size_t wrong = 0;
    for (size_t i = 0; i < sizes[k - 1]; ++i)
      wrong += a[i] != static_cast<unsigned char>(i * 131 % 251 + 1);
    EXPECT_EQ(wrong, 0u);
    EXPECT_TRUE(AllZero(a + sizes[k - 1], sizes[k] - sizes[k - 1]));
    fill(a, sizes[k - 1], sizes[k]);
  }
  // The size passed is the one from the last growth, not the first allocation.
  kyArrayFree(a, sizes[std::size(sizes) - 1]);
}

TEST(kyIntVec, AtGrowsToTwiceTheIndexAndRaisesTheCount)
{
  kyIntVec_C v(4);
  EXPECT_EQ(v.GetCapacity(), 4u);
  EXPECT_EQ(v.GetCount(), 0u);
  *v.At(1) = 11;
  EXPECT_EQ(v.GetCount(), 2u);
  *v.At(5) = 55;
  // Index 5 does not fit in 4, so the capacity becomes 2 * 5 = 10, while the count becomes only 5
  // + 1 = 6.
  EXPECT_EQ(v.GetCapacity(), 10u);
  EXPECT_EQ(v.GetCount(), 6u);
  EXPECT_EQ(*v.At(1), 11);  // kept across the reallocation
  EXPECT_EQ(*v.At(5), 55);
  *v.At(0) = 7;  // below the count: count unchanged
  EXPECT_EQ(v.GetCount(), 6u);

  kyIntVec_C empty(0);
  EXPECT_EQ(empty.GetCapacity(), 0u);
  ASSERT_NE(empty.At(0), nullptr);
  // Twice index 0 would still be 0, so growing from nothing has to give room for at least one
  // element.
  EXPECT_EQ(empty.GetCapacity(), 1u);
  EXPECT_EQ(empty.GetCount(), 1u);
}

TEST(kyIntVec, ClearKeepsCapacityAndFillCoversIt)
{
  kyIntVec_C v(8);
  *v.At(2) = 3;
  v.Clear();
  EXPECT_EQ(v.GetCount(), 0u);
  EXPECT_EQ(v.GetCapacity(), 8u);
  v.Fill(-1);
  // Fill goes by the capacity, not the count: after Clear the count is 0, yet all 8 elements are
  // set and counted.
  EXPECT_EQ(v.GetCount(), 8u);
  for (uint32_t i = 0; i < 8; ++i)
    EXPECT_EQ(v.GetData()[i], -1);
}

TEST(kyIntVec, IndexTooLargeToGrowToIsRefused)
{
  kyIntVec_C v(4);
  *v.At(3) = 9;
  // Twice this index does not fit in 32 bits. The refusal must leave capacity, count and stored
  // values as they were.
  EXPECT_EQ(v.At(UINT32_MAX), nullptr);
  EXPECT_EQ(v.GetCapacity(), 4u);
  EXPECT_EQ(v.GetCount(), 4u);
  EXPECT_EQ(*v.At(3), 9);
}

}  // namespace
