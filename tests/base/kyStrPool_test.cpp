// Hash table and string pool.
#include "kyHash.h"
#include "kyStrPool.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// ---- kyHashWcs ----------------------------------------------------------------

TEST(kyHashWcs, NineTimesPlusCodeUnitWrapping)
{
  EXPECT_EQ(kyHashWcs(nullptr), 0u);
  EXPECT_EQ(kyHashWcs(u""), 0u);
  EXPECT_EQ(kyHashWcs(u"a"), 97u);
  EXPECT_EQ(kyHashWcs(u"ab"), 97u * 9 + 98);
  // 0xFFFF * (9^11 - 1) / 8 + ... overflows 32 bits: the result wraps, unsigned.
  std::u16string big(12, u'\xFFFF');
  uint64_t h = 0;
  for (int i = 0; i < 12; ++i)
    h = (h * 9 + 0xFFFF) & 0xFFFFFFFFu;
  EXPECT_EQ(kyHashWcs(big.c_str()), static_cast<uint32_t>(h));
  // Digits trade against the next place: "10" and "09" collide.
  EXPECT_EQ(kyHashWcs(u"10"), kyHashWcs(u"09"));
}

// ---- kyHashTable_C ------------------------------------------------------------

// A test item whose hash is its key, so the bucket of every item is known.
struct Item {
  uint32_t key;
  Item* link;
};

uint32_t ItemHash(const void* item)
{
  return static_cast<const Item*>(item)->key;
}
uint32_t KeyHash(const void* key)
{
  return *static_cast<const uint32_t*>(key);
}
bool Match(const void* item, const void* key)
{
  return static_cast<const Item*>(item)->key == *static_cast<const uint32_t*>(key);
}
void* GetLink(const void* item)
{
  return static_cast<const Item*>(item)->link;
}
void SetLink(void* item, void* link)
{
  static_cast<Item*>(item)->link = static_cast<Item*>(link);
}

kyHashTable_C* NewTable(uint32_t buckets)
{
  return new kyHashTable_C(ItemHash, KeyHash, Match, GetLink, SetLink, buckets, 1);
}

TEST(kyHashTable, DoublesOnTheInsertionAfterFourPerBucket)
{
  kyHashTable_C* t = NewTable(512);
  EXPECT_EQ(t->GetFlag(), 1);
  std::vector<Item> items(5000);
  for (uint32_t i = 0; i < items.size(); ++i)
    items[i] = Item{i * 7, nullptr};
  for (uint32_t i = 0; i < 2048; ++i)
    ASSERT_TRUE(t->Insert(&items[i]));
  EXPECT_EQ(t->GetBuckets(), 512u);
  ASSERT_TRUE(t->Insert(&items[2048]));
  EXPECT_EQ(t->GetBuckets(), 1024u);
  EXPECT_EQ(t->GetCount(), 2049);
  for (uint32_t i = 2049; i < 4096; ++i)
    t->Insert(&items[i]);
  EXPECT_EQ(t->GetBuckets(), 1024u);
  t->Insert(&items[4096]);
  EXPECT_EQ(t->GetBuckets(), 2048u);
  // Every item is still reachable after the chains were rebuilt twice.
  for (uint32_t i = 0; i <= 4096; ++i)
    ASSERT_EQ(t->Find(&items[i].key), &items[i]) << i;
  uint32_t absent = 7 * 4097;
  EXPECT_EQ(t->Find(&absent), nullptr);
  t->Delete();
}

TEST(kyHashTable, CollidingItemsShareAChainNewestFirst)
{
  // Keys equal modulo 4 share a bucket; two items with one key: the newer wins.
  kyHashTable_C* t = NewTable(4);
  Item a{1, nullptr}, b{5, nullptr}, c{9, nullptr}, dup{5, nullptr};
  uint32_t k1 = 1, k5 = 5, k9 = 9, k13 = 13;
  EXPECT_EQ(t->Find(&k1), nullptr);
  t->Insert(&a);
  t->Insert(&b);
  t->Insert(&c);
  EXPECT_EQ(t->Find(&k1), &a);
  EXPECT_EQ(t->Find(&k5), &b);
  EXPECT_EQ(t->Find(&k9), &c);
  EXPECT_EQ(t->Find(&k13), nullptr);
  t->Insert(&dup);
  EXPECT_EQ(t->Find(&k5), &dup);
  EXPECT_EQ(t->GetCount(), 4);
  t->Delete();
}

TEST(kyHashTable, ZeroBucketsWorksAsOne)
{
  kyHashTable_C t(ItemHash, KeyHash, Match, GetLink, SetLink, 0, 1);
  std::vector<Item> items(20);
  for (uint32_t i = 0; i < items.size(); ++i) {
    items[i] = Item{i, nullptr};
    t.Insert(&items[i]);
  }
  EXPECT_EQ(t.GetBuckets(), 8u);
  for (uint32_t i = 0; i < items.size(); ++i)
    EXPECT_EQ(t.Find(&i), &items[i]);
}

// ---- kyStrPool_C --------------------------------------------------------------

TEST(kyStrPool, EqualTextsShareOnePointer)
{
  kyStrPool_C pool(1024);
  std::u16string a = u"Track 1", b = u"Track 1", lower = u"track 1";
  const kyWChar* p = pool.Intern(a.c_str());
  ASSERT_NE(p, a.c_str());
  EXPECT_EQ(std::u16string(p), a);
  EXPECT_EQ(pool.Intern(b.c_str()), p);
  EXPECT_EQ(pool.Intern(p), p);
  EXPECT_NE(pool.Intern(lower.c_str()), p);
  // The pooled copy does not follow later changes of the caller's buffer.
  a[0] = u'X';
  EXPECT_EQ(std::u16string(p), u"Track 1");
  EXPECT_EQ(pool.GetCount(), 2);
}

TEST(kyStrPool, CollidingHashesStayDistinctTexts)
{
  kyStrPool_C pool(1024);
  const kyWChar* ten = pool.Intern(u"P10");
  const kyWChar* nine = pool.Intern(u"P09");
  ASSERT_EQ(kyHashWcs(u"P10"), kyHashWcs(u"P09"));
  EXPECT_NE(ten, nine);
  EXPECT_EQ(std::u16string(ten), u"P10");
  EXPECT_EQ(std::u16string(nine), u"P09");
  EXPECT_EQ(pool.Intern(u"P10"), ten);
  EXPECT_EQ(pool.Intern(u"P09"), nine);
}

TEST(kyStrPool, EmptyTextIsSharedByEveryPool)
{
  kyStrPool_C a(1024), b(4096);
  const kyWChar* e = a.Intern(nullptr);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(*e, 0);
  EXPECT_EQ(a.Intern(u""), e);
  EXPECT_EQ(b.Intern(nullptr), e);
  EXPECT_EQ(kyStrPool_C::GetEmpty(), e);
  EXPECT_TRUE(a.Owns(e));
  EXPECT_TRUE(b.Owns(e));
  EXPECT_EQ(a.GetCount(), 0);
}

TEST(kyStrPool, OwnsOnlyItsOwnBlocks)
{
  kyStrPool_C a(1024), b(1024);
  std::u16string heap = u"Lake shore";
  const kyWChar* pa = a.Intern(heap.c_str());
  const kyWChar* pb = b.Intern(heap.c_str());
  EXPECT_NE(pa, pb);
  EXPECT_FALSE(a.Owns(nullptr));
  EXPECT_FALSE(a.Owns(heap.c_str()));
  EXPECT_FALSE(a.Owns(pb));
  EXPECT_TRUE(a.Owns(pa));
  // A pointer into the middle of a pooled text is owned and given back as is.
  EXPECT_TRUE(a.Owns(pa + 5));
  EXPECT_EQ(a.Intern(pa + 5), pa + 5);
  // Interning another pool's text copies it.
  EXPECT_EQ(a.Intern(pb), pa);
}

TEST(kyStrPool, TextTooBigForTheFirstBlockGoesToANewBlock)
{
  kyStrPool_C pool(1024);
  uint32_t total = 0;
  EXPECT_EQ(pool.GetMemoryUse(&total), 0u);
  EXPECT_EQ(total, 1024u);
  std::u16string text(600, u'x');
  const kyWChar* p = pool.Intern(text.c_str());
  EXPECT_EQ(std::u16string(p), text);
  uint32_t used = pool.GetMemoryUse(&total);
  EXPECT_EQ(total, 5120u);
  EXPECT_GE(used, 2u * 601);
  EXPECT_LT(used, 2u * 601 + 32);
}

TEST(kyStrPool, OversizedTextGetsABlockOfItsOwnOnceTheFirstIsFull)
{
  kyStrPool_C pool(1024);
  // Fill the first block.
  std::vector<std::u16string> small;
  for (int i = 0; pool.GetMemoryUse(nullptr) < 1000; ++i) {
    small.push_back(u"name" + std::u16string(1, u'A' + i % 26) + std::u16string(1, u'a' + i / 26));
    pool.Intern(small.back().c_str());
  }
  for (int len : {2044, 3000, 100000}) {
    std::u16string big(len, u'\0');
    for (int i = 0; i < len; ++i)
      big[i] = static_cast<char16_t>(u'a' + i % 26);
    uint32_t before = 0, after = 0;
    pool.GetMemoryUse(&before);
    const kyWChar* p = pool.Intern(big.c_str());
    ASSERT_EQ(std::u16string(p), big) << len;
    EXPECT_EQ(pool.Intern(big.c_str()), p);
    pool.GetMemoryUse(&after);
    EXPECT_GE(after - before, 2u * (len + 1)) << len;
  }
  for (const std::u16string& s : small)
    EXPECT_EQ(std::u16string(pool.Intern(s.c_str())), s);
}

TEST(kyStrPool, EntriesComeFromTheFirstBlockWithRoomNewestFirst)
{
  // Blocks newest first: [own block for b] [4096, 2872 free] [1024 first, 1000 free]
  kyStrPool_C pool(1024);
  const kyWChar* z = pool.Intern(u"z");
  pool.Intern(std::u16string(600, u'a').c_str());
  pool.Intern(std::u16string(3000, u'b').c_str());
  uint32_t total = 0;
  pool.GetMemoryUse(&total);
  const uint32_t blocks = total;
  EXPECT_GT(blocks, 1024u + 4096u + 6000u);

  // These fit in the older blocks, the 4096 one before the first: no new block.
  const kyWChar* c = pool.Intern(std::u16string(400, u'c').c_str());
  const kyWChar* d = pool.Intern(std::u16string(1000, u'd').c_str());
  const kyWChar* e = pool.Intern(std::u16string(490, u'e').c_str());
  pool.GetMemoryUse(&total);
  EXPECT_EQ(total, blocks);
  auto bytesApart = [](const kyWChar* x, const kyWChar* y) {
    return reinterpret_cast<uintptr_t>(y) - reinterpret_cast<uintptr_t>(x);
  };
  // One after the other: c's entry is a 16-byte head and 401 units, rounded to 8.
  EXPECT_EQ(bytesApart(c, d), 824u);
  // e follows z in the first block, which has exactly its 1000 bytes left.
  EXPECT_EQ(bytesApart(z, e), 24u);
  // Now nothing has room for 500 units.
  pool.Intern(std::u16string(500, u'f').c_str());
  pool.GetMemoryUse(&total);
  EXPECT_EQ(total, blocks + 4096u);
}

// First-fit over a chain of blocks, newest first, as a plain model; the
// pool's block count must match it for any mix of lengths.
TEST(kyStrPool, BlockUseMatchesAFirstFitModel)
{
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> shortLen(1, 40), longLen(41, 2500), pick(0, 9);
  kyStrPool_C pool(1024);
  std::vector<uint32_t> freeBytes{1024};  // index 0 = newest
  uint64_t modelTotal = 1024, modelUsed = 0;
  std::vector<std::u16string> texts;
  std::vector<const kyWChar*> ptrs;
  for (int i = 0; i < 4000; ++i) {
    int len = pick(rng) ? shortLen(rng) : longLen(rng);
    std::u16string s = std::u16string(u"#") + std::u16string(len, u'a' + i % 26) +
                       std::u16string(1, static_cast<char16_t>(0x100 + i));
    const kyWChar* p = pool.Intern(s.c_str());
    ASSERT_EQ(std::u16string(p), s);
    texts.push_back(s);
    ptrs.push_back(p);

    // The entry: a 16-byte head, then the text and its NUL, rounded to 8.
    uint32_t need = static_cast<uint32_t>((16 + 2 * (s.size() + 1) + 7) / 8 * 8);
    modelUsed += need;
    bool placed = false;
    for (uint32_t& f : freeBytes)
      if (f >= need) {
        f -= need;
        placed = true;
        break;
      }
    if (!placed) {
      uint32_t size = need > 4096 ? need : 4096;
      freeBytes.insert(freeBytes.begin(), size - need);
      modelTotal += size;
    }
    uint32_t total = 0;
    ASSERT_EQ(pool.GetMemoryUse(&total), modelUsed) << i;
    ASSERT_EQ(total, modelTotal) << i;
  }
  for (size_t i = 0; i < texts.size(); ++i) {
    ASSERT_EQ(pool.Intern(texts[i].c_str()), ptrs[i]) << i;
    ASSERT_TRUE(pool.Owns(ptrs[i] + texts[i].size()));
  }
  EXPECT_EQ(pool.GetCount(), 4000);
}

TEST(kyStrPool, ManyNamesAcrossIndexGrowth)
{
  kyStrPool_C* pool = new kyStrPool_C(4096);
  std::vector<std::u16string> names;
  std::vector<const kyWChar*> ptrs;
  for (int i = 0; i < 20000; ++i) {
    std::string n = "WPT" + std::to_string(i);
    names.emplace_back(n.begin(), n.end());
    ptrs.push_back(pool->Intern(names.back().c_str()));
  }
  EXPECT_EQ(pool->GetCount(), 20000);
  for (int i = 0; i < 20000; ++i) {
    ASSERT_EQ(pool->Intern(names[i].c_str()), ptrs[i]) << i;
    ASSERT_EQ(std::u16string(ptrs[i]), names[i]);
  }
  pool->Delete();
}

}  // namespace
