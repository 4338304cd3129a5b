// XML reader: the project index files, tree building from UTF-16 input fed in
// pieces, the tag table and its checks, writing a tree back, and the expat
// wrapper's error reporting.
#include "kyStrPool.h"
#include "kyUnicode.h"
#include "kyWStr.h"
#include "kyXDoc.h"
#include "kyXParser.h"
#include "kyXml.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testEnv.h"

namespace {

using testenv::Fixture;
using testenv::TempDir;

std::u16string W(const std::string& s) { return kyUtf8ToWcs(s.c_str()); }
std::string U8(const kyWChar* s) { return kyWcsToUtf8(s); }

// Writes text as UTF-16LE, after FF FE unless told otherwise.
void WriteUtf16(const std::string& path, const std::u16string& text, bool bom = true)
{
  // The bytes are laid out low byte first by hand, so the file is the same on any host: the euro
  // sign, 20AC, becomes AC 20. With bom false the text starts at byte 0.
  std::vector<unsigned char> b;
  if (bom) b = {0xFF, 0xFE};
  for (char16_t c : text) {
    b.push_back((unsigned char)(c & 0xFF));
    b.push_back((unsigned char)(c >> 8));
  }
  // A failed ASSERT_TRUE returns from this helper only, and the calling test goes on. It also
  // forces the return type to be void.
  ASSERT_TRUE(testenv::WriteBytes(path, b));
}

std::vector<unsigned char> Utf16Bytes(const std::u16string& text)
{
  std::vector<unsigned char> b = {0xFF, 0xFE};
  for (char16_t c : text) {
    b.push_back((unsigned char)(c & 0xFF));
    b.push_back((unsigned char)(c >> 8));
  }
  return b;
}

std::string Closing(const std::string& path, bool ok)
{
  return "--- Parsing " + path + (ok ? " successed. \n" : " failed. \n");
}

// GetAttributes returns the count and sets a to the head of the list. Walking the list to its null
// end and comparing sizes checks that count and links agree. The check is an EXPECT because a
// fatal ASSERT cannot be used in a function that returns a value.
std::vector<std::pair<std::string, std::string>> Attrs(const kyXElem_S* e)
{
  std::vector<std::pair<std::string, std::string>> out;
  kyXAttr_S* a = nullptr;
  int n = e->GetAttributes(&a);
  for (; a; a = a->GetNext()) out.emplace_back(U8(a->GetName()), U8(a->GetValue()));
  EXPECT_EQ(n, (int)out.size());
  return out;
}

// Expat may hand over one run of text in several calls, so the text nodes are joined and tests of
// content do not depend on where the cuts fall.
std::u16string Texts(const kyXElem_S* e)
{
  std::u16string s;
  for (kyXText_S* t = e->GetFirstText(); t; t = t->GetNext()) s += t->GetText();
  return s;
}

// ---- The project index file ---------------------------------------------------

TEST(XmlProjectIndex, FixturesGiveExactResultAndLog)
{
  struct Case {
    const char* file;
    bool result;
    std::string error;  // what precedes the closing line
    bool closing;       // an open failure ends without one
  } cases[] = {
      {"obuser_valid.obx", true, "", true},
      {"obuser_unknown_attr.obx", false,
       "Error: Invalid tag (obPROJECT) attribute owner=me (ln:1, col:0).\n", true},
      {"obuser_child.obx", false, "Error: Invalid tag name item (ln:6, col:2).\n", true},
      {"obuser_text.obx", false,
       "Error: invalid characters   notes in tag (obPROJECT) (ln:6, col:0).\n", true},
      // The NUL ends the input inside the start tag.
      {"obuser_nul.obx", false, "Error: unclosed token (ln:1, col:0).\n", true},
      {"obuser_no_bom.obx", false, "Error: open %s file failed.\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string path = Fixture(std::string("xml/") + c.file);
    // Two logs are in play: docLog is handed to the document, while the parse messages are read
    // from the parser's own log further down.
    kyWStr_C docLog;
    kyXDoc_C doc(&docLog, nullptr);
    EXPECT_EQ(doc.Load(W(path).c_str()), c.result);
    // The program's table is sound: the document's log stays empty.
    EXPECT_EQ(U8(docLog.GetBuffer()), "");
    ASSERT_NE(doc.GetParser(), nullptr);
    std::string expected = c.error;
    // The path is known only at run time, so %s in the table is replaced here. For
    // obuser_no_bom.obx the whole expected log is the open error with the path and nothing after
    // it.
    if (expected.find("%s") != std::string::npos) expected.replace(expected.find("%s"), 2, path);
    if (c.closing) expected += Closing(path, c.result);
    EXPECT_EQ(U8(doc.GetParser()->GetLog()), expected);
  }
}

TEST(XmlProjectIndex, ValidFileGivesTopElementWithItsAttributesInOrder)
{
  kyXDoc_C doc(nullptr, nullptr);
  ASSERT_TRUE(doc.Load(W(Fixture("xml/obuser_valid.obx")).c_str()));
  kyXElem_S* root = doc.GetRoot();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(U8(root->GetName()), "obPROJECT");
  EXPECT_EQ(root->GetParent(), nullptr);
  EXPECT_EQ(root->depth, 0);
  using P = std::pair<std::string, std::string>;
  EXPECT_EQ(Attrs(root),
            (std::vector<P>{{"name", "obuser"}, {"language", "EN"}, {"poi", "obuser.poi"}}));
  // Line breaks and indentation between the tags make no text nodes.
  EXPECT_EQ(root->GetTextCount(), 0);
  EXPECT_EQ(root->GetChildCount(), 0);
  kyXAttr_S* a = nullptr;
  root->GetAttributes(&a);
  EXPECT_EQ(a->GetParent(), root);
  EXPECT_EQ(a->depth, 1);
}

TEST(XmlProjectIndex, TableAcceptsAttributeSubsetsAndRejectsTheRest)
{
  // Attributes may be left out or reordered, and white space inside the element is accepted. Lines
  // count from 1 and columns from 0: the plain start tag takes columns 0 to 10, so text or a child
  // right after it is reported at col:11.
  struct Case {
    std::u16string text;
    bool ok;
    const char* error;
  } cases[] = {
      {u"<obPROJECT/>", true, ""},
      {u"<obPROJECT poi=\"p\"/>", true, ""},
      {u"<obPROJECT language=\"German\" name=\"n\"></obPROJECT>", true, ""},
      {u"<obPROJECT>\r\n\t \r\n</obPROJECT>", true, ""},
      // Names are case-sensitive.
      {u"<OBPROJECT/>", false, "Error: Invalid tag name OBPROJECT (ln:1, col:0).\n"},
      {u"<obPROJECT Name=\"n\"/>", false,
       "Error: Invalid tag (obPROJECT) attribute Name=n (ln:1, col:0).\n"},
      {u"<obPROJECT>\n <obPROJECT/></obPROJECT>", false,
       "Error: Invalid tag name obPROJECT (ln:2, col:1).\n"},
      {u"<obPROJECT> x </obPROJECT>", false,
       "Error: invalid characters  x  in tag (obPROJECT) (ln:1, col:11).\n"},
      // A rejected tag early in a file longer than one piece: the reason
      // stays the tag, not the unread rest of the file.
      {u"<obPROJECT><item/>" + std::u16string(5000, u' ') + u"</obPROJECT>", false,
       "Error: Invalid tag name item (ln:1, col:11).\n"},
  };
  TempDir dir;
  std::string path = dir.file("obuser.obx");
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.text.substr(0, 60).c_str()));
    WriteUtf16(path, c.text);
    kyXDoc_C doc(nullptr, nullptr);
    EXPECT_EQ(doc.Load(W(path).c_str()), c.ok);
    EXPECT_EQ(U8(doc.GetParser()->GetLog()), c.error + Closing(path, c.ok));
  }
}

TEST(XmlProjectIndex, SecondLoadReplacesTheFirstTree)
{
  TempDir dir;
  WriteUtf16(dir.file("a.obx"), u"<obPROJECT name=\"a\"/>");
  WriteUtf16(dir.file("b.obx"), u"<obPROJECT name=\"b\"/>");
  // The pool is declared before the document, so it is destroyed after it. The order matters
  // because the document's names and values are pointers into the pool.
  kyStrPool_C pool(1024);
  kyXDoc_C doc(nullptr, &pool);
  EXPECT_EQ(doc.GetRoot(), nullptr);
  // A starting value other than 0 shows that GetMemoryUse adds to the caller's total instead of
  // setting it; without a tree it adds nothing and 7 stays.
  uint32_t total = 7;
  EXPECT_EQ(doc.GetMemoryUse(&total), 0u);
  EXPECT_EQ(total, 7u);
  EXPECT_FALSE(doc.Save(W(dir.file("out.obx")).c_str()));

  ASSERT_TRUE(doc.Load(W(dir.file("a.obx")).c_str()));
  const kyWChar* first = doc.GetRoot()->firstAttr->GetValue();
  ASSERT_TRUE(doc.Load(W(dir.file("b.obx")).c_str()));
  EXPECT_EQ(U8(doc.GetRoot()->firstAttr->GetValue()), "b");
  // The texts are the caller's pool's: they outlive the released tree.
  EXPECT_EQ(U8(first), "a");
  EXPECT_TRUE(pool.Owns(first));
  // This compares addresses, not text: interning the name again gives the very pointer the element
  // holds, so the document took its name from the caller's pool.
  EXPECT_EQ(pool.Intern(u"obPROJECT"), doc.GetRoot()->GetName());
  // A Load that cannot open its file still drops the tree from before, so no root is left to use.
  EXPECT_FALSE(doc.Load(W(dir.file("missing.obx")).c_str()));
  EXPECT_EQ(doc.GetRoot(), nullptr);
}

// ---- Tree building without a table --------------------------------------------

TEST(XmlParser, BuildsTreeWithDepthsOrderAndPooledNames)
{
  TempDir dir;
  std::string path = dir.file("t.xml");
  WriteUtf16(path,
             u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n"
             u"<root v=\"1\">\r\n"
             u"  <item id=\"a\" caf\u00e9=\"\u20ac &amp; &lt;\"> x </item>\r\n"
             u"  <item id=\"b\"><sub/>t1<![CDATA[<t2>]]></item>\r\n"
             u"  <\u00e9l\u00e8ve>\U0001F600</\u00e9l\u00e8ve>\r\n"
             u"</root>\r\n");
  kyXParser_C p(nullptr, nullptr);
  ASSERT_TRUE(p.ParseFile(W(path).c_str())) << U8(p.GetLog());
  EXPECT_EQ(U8(p.GetLog()), Closing(path, true));

  kyXElem_S* root = p.GetRoot();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetChildCount(), 3);
  EXPECT_EQ(root->GetTextCount(), 0);
  kyXElem_S* a = root->GetFirstChild();
  kyXElem_S* b = a->GetNext();
  kyXElem_S* c = b->GetNext();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetNext(), nullptr);
  EXPECT_EQ(root->lastChild, c);

  using P = std::pair<std::string, std::string>;
  EXPECT_EQ(Attrs(a), (std::vector<P>{{"id", "a"}, {"caf\u00e9", "\u20ac & <"}}));
  // The same name from two elements is the same pooled pointer.
  EXPECT_EQ(a->GetName(), b->GetName());
  EXPECT_EQ(a->firstAttr->GetName(), b->firstAttr->GetName());
  EXPECT_EQ(a->GetParent(), root);
  EXPECT_EQ(a->depth, 1);
  EXPECT_EQ(a->firstAttr->depth, 2);
  EXPECT_EQ(a->firstAttr->GetParent(), a);

  // A space, a letter and a space make one text node of exactly those.
  ASSERT_EQ(a->GetTextCount(), 1);
  EXPECT_EQ(U8(a->GetFirstText()->GetText()), " x ");
  // A text node's depth is two more than its element's: 3 under an element at depth 1, whose
  // attribute has depth 2.
  EXPECT_EQ(a->GetFirstText()->depth, 3);
  EXPECT_EQ(a->GetFirstText()->GetParent(), a);

  EXPECT_EQ(U8(b->GetFirstChild()->GetName()), "sub");
  EXPECT_EQ(b->GetFirstChild()->depth, 2);
  EXPECT_EQ(Texts(b), u"t1<t2>");

  EXPECT_EQ(U8(c->GetName()), "\u00e9l\u00e8ve");
  EXPECT_EQ(Texts(c), u"\U0001F600");
}

TEST(XmlParser, InputIsFedInPiecesWithoutLosingCharactersAtTheSeams)
{
  // The value straddles the 4095-code-unit seam with a surrogate pair split
  // across it, and the text runs over the next seam.
  std::u16string head = u"<r><e v=\"";
  // head is 9 units, so 4085 letters follow and fill indexes 9 to 4093. The high surrogate then
  // takes index 4094, the last of the first piece, and the low one index 4095, the first of the
  // next. Subtracting the size of head keeps this placement if head changes.
  std::u16string value(4094 - head.size(), u'a');
  value += u"\U0001F600\u00e9z";
  std::u16string text;
  // Each round adds 5 units, so 1000 rounds reach 5000. The changing digit helps a lost or
  // repeated stretch show up in the comparison.
  for (int i = 0; text.size() < 5000; ++i) text += u"w\u00fcrd" + std::u16string(1, u'0' + i % 10);
  std::u16string doc = head + value + u"\">" + text + u"</e>";
  for (int i = 0; i < 600; ++i) doc += u"<k n=\"" + std::u16string(1, u'a' + i % 26) + u"\"/>";
  doc += u"</r>";
  ASSERT_GT(doc.size(), 3u * 4095);

  TempDir dir;
  std::string path = dir.file("big.xml");
  WriteUtf16(path, doc);
  kyXParser_C p(nullptr, nullptr);
  ASSERT_TRUE(p.ParseFile(W(path).c_str())) << U8(p.GetLog());
  kyXElem_S* e = p.GetRoot()->GetFirstChild();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(std::u16string(e->firstAttr->GetValue()), value);
  EXPECT_EQ(Texts(e), text);
  // These are the e element and 600 k elements. The last k was made with i = 599, and 599 % 26 is
  // 1, so its value is b.
  EXPECT_EQ(p.GetRoot()->GetChildCount(), 601);
  EXPECT_EQ(U8(p.GetRoot()->lastChild->firstAttr->GetValue()), std::string(1, 'a' + 599 % 26));
}

TEST(XmlParser, FileInputFailuresAndTheirLogs)
{
  TempDir dir;
  // In mismatch the closing tag starts at column 5 of the second line, but the error points at the
  // name inside it, column 7. In two-roots the first element fills columns 0 to 3, so the junk
  // starts at 4. The text of after-nul needs its length of 8, because a plain literal would end at
  // the NUL. A last odd byte is ignored.
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    bool ok;
    std::string log;  // %s stands for the path
  } cases[] = {
      {"bom-only", {0xFF, 0xFE}, false, "Error: no element found (ln:1, col:0).\n"},
      {"empty", {}, false, "Error: open %s file failed.\n"},
      {"utf8-bom", {0xEF, 0xBB, 0xBF, '<', 'a', '/', '>'}, false, "Error: open %s file failed.\n"},
      {"utf8", {'<', 'a', '/', '>'}, false, "Error: open %s file failed.\n"},
      {"mismatch", Utf16Bytes(u"<a>\n  <b></a>"), false, "Error: mismatched tag (ln:2, col:7).\n"},
      {"two-roots", Utf16Bytes(u"<a/><b/>"), false, "Error: junk after document element (ln:1, col:4).\n"},
      // The input ends at the first NUL: what follows it is never read.
      {"after-nul", Utf16Bytes(std::u16string(u"<a/>\0<<<", 8)), true, ""},
      {"odd-byte", {0xFF, 0xFE, '<', 0, 'a', 0, '/', 0, '>', 0, 'x'}, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.file(c.name);
    ASSERT_TRUE(testenv::WriteBytes(path, c.bytes));
    kyXParser_C p(nullptr, nullptr);
    EXPECT_EQ(p.ParseFile(W(path).c_str()), c.ok);
    std::string expected = c.log;
    // The %s marks the open failures, which end the log without a closing line. A file with just
    // the mark does open, so it fails in the parser and gets its closing line.
    bool openFailed = expected.find("%s") != std::string::npos;
    if (openFailed)
      expected.replace(expected.find("%s"), 2, path);
    else
      expected += Closing(path, c.ok);
    EXPECT_EQ(U8(p.GetLog()), expected);
  }
}

TEST(XmlParser, IsBlankTakesOnlyTabLineFeedAndSpace)
{
  // An empty run counts as blank. Only the first len units are looked at, so two spaces and an x
  // with length 2 are blank as well.
  EXPECT_TRUE(kyXParser_C::IsBlank(u"", 0));
  EXPECT_TRUE(kyXParser_C::IsBlank(u" \t\n", 3));
  EXPECT_TRUE(kyXParser_C::IsBlank(u"  x", 2));
  // A carriage return can be refused here because expat turns CR LF into a single LF before it
  // hands over text, so files with CR LF line ends still pass.
  EXPECT_FALSE(kyXParser_C::IsBlank(u" \r", 2));
  EXPECT_FALSE(kyXParser_C::IsBlank(u"\u00a0", 1));
}

TEST(XmlParser, NodeAllocationComesFromBlocksAndRefusesWholeBlocks)
{
  kyXParser_C p(nullptr, nullptr);
  EXPECT_EQ(p.AllocNode(4096), nullptr);
  uint32_t total0 = 0;
  uint32_t used0 = p.GetMemoryUse(&total0);
  void* big = p.AllocNode(4000);
  ASSERT_NE(big, nullptr);
  // No room left in the first block: a second one is added.
  void* more = p.AllocNode(200);
  ASSERT_NE(more, nullptr);
  // 4000 + 200 does not fit in 4096, so one more block is added and the total grows by 4096 on top
  // of the starting 5. The used figure grows by 4200, the bytes asked for; what is left over in
  // the first block is not counted.
  uint32_t total = 5;
  uint32_t used = p.GetMemoryUse(&total);
  EXPECT_EQ(total, 5 + total0 + 4096);
  EXPECT_EQ(used, used0 + 4000 + 200);
}

// ---- The tag table ---------------------------------------------------------

TEST(XmlDtd, FaultyTablesAreReportedAndEveryParseFails)
{
  struct Case {
    const char* name;
    // A row with a null name ends the table, which the empty braces supply. In the count cases b
    // claims 2 parents but lists one, and a claims 1 attribute but lists two. In the last case
    // each bad spec gets its own line, while w:N is accepted and logs nothing.
    kyXDtdEntry_S rows[3];
    std::string log;
  } cases[] = {
      {"parent count",
       {{u"a", 0, nullptr, 0, nullptr, 0}, {u"b", 2, u" a ", 0, nullptr, 0}, {}},
       "Error: (DTD table) parent no (2), and list (a) are not consistent in tag (b)\n"},
      {"missing parent",
       {{u"a", 0, nullptr, 0, nullptr, 0}, {u"b", 2, u"a:c", 0, nullptr, 0}, {}},
       "Error: (DTD table) can not find the parent tag (c) of tag (b)\n"},
      {"attribute count",
       {{u"a", 0, nullptr, 1, u"x:S;y:S", 0}, {}, {}},
       "Error: (DTD table) attribute no (1), and list (x:S;y:S) are not consistent in tag (a)\n"},
      {"attribute specs",
       {{u"a", 0, nullptr, 4, u"x;y:SS;z:Q;w:N", 0}, {}, {}},
       "Error: (DTD table), wrong attribute data (x).\n"
       "Error: (DTD table), wrong attribute data (y:SS).\n"
       "Error: (DTD table), wrong attribute data (z:Q).\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kyXParser_C p(nullptr, c.rows);
    // The constructor checks the table, so the errors are in the log before a file is named;
    // ParseFile then adds just one line and returns false.
    EXPECT_EQ(U8(p.GetLog()), c.log);
    // The file is not even opened.
    EXPECT_FALSE(p.ParseFile(u"/nonexistent/x.xml"));
    EXPECT_EQ(U8(p.GetLog()), c.log + "--- Parsing failed on init DTD table. \n");
  }
}

TEST(XmlDtd, PlacementAttributesAndTextFollowTheTable)
{
  // "item" names its parent before the parent's own row.
  const kyXDtdEntry_S table[] = {
      {u"item", 2, u"root:item", 1, u"id:S", 0},
      {u"root", 0, nullptr, 1, u"kind:F:a:b", 0},
      {u"note", 1, u"item", 0, nullptr, 1},
      {nullptr, 0, nullptr, 0, nullptr, 0},
  };
  // The table allows item in root or in another item, note in item alone, and root at the top
  // because it has no parents. Text is allowed in note only. The value zzz is not in the list a:b
  // and still parses, so values are not held to their list.
  struct Case {
    const char16_t* text;
    const char* error;  // empty when it parses
  } cases[] = {
      {u"<root kind=\"zzz\"><item id=\"1\"><item><note> t </note></item></item></root>", ""},
      {u"<item/>", "Error: Invalid tag name item (ln:1, col:0).\n"},
      {u"<note/>", "Error: Invalid tag name note (ln:1, col:0).\n"},
      {u"<root><root/></root>", "Error: Invalid tag name root (ln:1, col:6).\n"},
      {u"<root><note/></root>", "Error: Invalid tag name note (ln:1, col:6).\n"},
      {u"<root><item name=\"x\"/></root>", "Error: Invalid tag (item) attribute name=x (ln:1, col:6).\n"},
      {u"<root>t</root>", "Error: invalid characters t in tag (root) (ln:1, col:6).\n"},
      {u"<unknown/>", "Error: Invalid tag name unknown (ln:1, col:0).\n"},
      // Only the first error is reported; what follows it is not looked at.
      {u"<root><bad></bad>text<item/></root>", "Error: Invalid tag name bad (ln:1, col:6).\n"},
  };
  TempDir dir;
  std::string path = dir.file("d.xml");
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.text));
    WriteUtf16(path, c.text);
    kyXParser_C p(nullptr, table);
    bool ok = *c.error == 0;
    EXPECT_EQ(p.ParseFile(W(path).c_str()), ok);
    EXPECT_EQ(U8(p.GetLog()), c.error + Closing(path, ok));
  }
}

TEST(XmlDtd, LookupsWorkOnPooledNames)
{
  const kyXDtdEntry_S table[] = {
      {u"root", 0, nullptr, 2, u"kind:O:x:y;n:T", 1},
      {u"leaf", 1, u"root", 0, nullptr, 0},
      {nullptr, 0, nullptr, 0, nullptr, 0},
  };
  kyStrPool_C pool(4096);
  kyXParser_C p(&pool, table);
  kyXDtd_C dtd(&p, table);
  ASSERT_FALSE(dtd.HasError());
  EXPECT_EQ(dtd.GetTagCount(), 2);
  const kyWChar* root = pool.Intern(u"root");
  const kyWChar* leaf = pool.Intern(u"leaf");
  kyXDtdTag_S* t = dtd.FindTag(root);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->rootAllowed, 1);
  EXPECT_EQ(dtd.FindTag(leaf)->rootAllowed, 0);
  // A semicolon separates attributes, and a colon separates name, type and values: kind gets type
  // O with x and y, and n gets type T with none.
  ASSERT_EQ(t->attrCount, 2);
  EXPECT_EQ(t->firstAttr->type, kyXAttrO);
  EXPECT_EQ(t->firstAttr->valueCount, 2);
  EXPECT_EQ(U8(t->firstAttr->lastValue->value), "y");
  EXPECT_EQ(t->lastAttr->type, kyXAttrT);
  EXPECT_EQ(t->lastAttr->valueCount, 0);

  // leaf is accepted under root, its listed parent, but neither under itself nor at the top, where
  // the parent is null.
  EXPECT_TRUE(dtd.CheckTag(leaf, root, 1));
  EXPECT_FALSE(dtd.CheckTag(leaf, leaf, 1));
  EXPECT_FALSE(dtd.CheckTag(leaf, nullptr, 0));
  EXPECT_TRUE(dtd.CheckAttr(root, pool.Intern(u"kind"), pool.Intern(u"not-in-list")));
  EXPECT_FALSE(dtd.CheckAttr(leaf, pool.Intern(u"kind"), pool.Intern(u"x")));
  EXPECT_TRUE(dtd.TextAllowed(root));
  EXPECT_FALSE(dtd.TextAllowed(leaf));
  // A name that is not the pool's copy is not found.
  std::u16string copy = u"root";
  EXPECT_EQ(dtd.FindTag(copy.c_str()), nullptr);
}

// ---- Writing a tree back ---------------------------------------------------

TEST(XmlSave, LoadedIndexFileIsWrittenAsSixLines)
{
  TempDir dir;
  kyXDoc_C doc(nullptr, nullptr);
  ASSERT_TRUE(doc.Load(W(Fixture("xml/obuser_valid.obx")).c_str()));
  std::string out = dir.file("out.obx");
  ASSERT_TRUE(doc.Save(W(out).c_str()));
  EXPECT_EQ(testenv::ReadBytes(out), Utf16Bytes(u"<obPROJECT\r\n"
                                                u"  name=\"obuser\"\r\n"
                                                u"  language=\"EN\"\r\n"
                                                u"  poi=\"obuser.poi\"\r\n"
                                                u"  >\r\n"
                                                u"</obPROJECT>\r\n"));
  uint32_t total = 0;
  uint32_t used = doc.GetMemoryUse(&total);
  EXPECT_GT(used, 0u);
  EXPECT_GE(total, used);
}

TEST(XmlSave, NestingIsIndentedUpToFortySpacesAndTextIsDropped)
{
  std::u16string doc;
  const int levels = 26;  // depths 0 to 25
  for (int i = 0; i < levels; ++i) doc += u"<e>";
  doc += u"lost";
  for (int i = 0; i < levels; ++i) doc += u"</e>";
  doc = u"<top a=\"1\">" + doc + u"<s/></top>";

  TempDir dir;
  WriteUtf16(dir.file("in.xml"), doc);
  kyXParser_C p(nullptr, nullptr);
  ASSERT_TRUE(p.ParseFile(W(dir.file("in.xml")).c_str()));
  ASSERT_TRUE(p.Save(W(dir.file("out.xml")).c_str()));

  std::u16string want = u"<top\n  a=\"1\"\n  >\n";
  // The outermost e sits at depth 1 inside top and gets 2 spaces. At depth 20 the indent reaches
  // 40 and stays there down to depth 26.
  for (int d = 1; d <= levels; ++d) want += std::u16string(std::min(2 * d, 40), u' ') + u"<e>\n";
  for (int d = levels; d >= 1; --d) want += std::u16string(std::min(2 * d, 40), u' ') + u"</e>\n";
  want += u"  <s>\n  </s>\n</top>\n";
  std::u16string crlf;
  for (char16_t c : want) crlf += c == u'\n' ? std::u16string(u"\r\n") : std::u16string(1, c);
  EXPECT_EQ(testenv::ReadBytes(dir.file("out.xml")), Utf16Bytes(crlf));

  // Without a tree Save returns false and leaves no output file behind.
  kyXParser_C empty(nullptr, nullptr);
  EXPECT_FALSE(empty.Save(W(dir.file("none.xml")).c_str()));
  EXPECT_FALSE(testenv::FileExists(dir.file("none.xml")));
}

// ---- The expat wrapper -----------------------------------------------------

class Recorder : public kyXml_A {
public:
  // Create runs this hook, and the handlers are connected in it; without it none of the On methods
  // below would be called.
  void OnPostCreate() override
  {
    SetStartElementHandler(true);
    SetEndElementHandler(true);
    SetCharacterDataHandler(true);
  }
  void OnStartElement(const kyWChar* name, const kyWChar** attrs) override
  {
    std::u16string s = u"<" + std::u16string(name);
    // attrs holds names and values in turn and ends with a null, so the loop steps by 2. An empty
    // value is still an entry: y='' adds " y=".
    for (int i = 0; attrs[i]; i += 2) s += u" " + std::u16string(attrs[i]) + u"=" + attrs[i + 1];
    events += s + u">";
  }
  void OnEndElement(const kyWChar* name) override { events += u"</" + std::u16string(name) + u">"; }
  void OnCharacterData(const kyWChar* text, int len) override
  {
    // Expat's text is not NUL-terminated, so the length has to be used. The brackets show where
    // one call ends and the next begins.
    events += u"[" + std::u16string(text, len) + u"]";
  }
  // Nothing clears this, so a second Create on the same recorder goes on appending.
  std::u16string events;
};

TEST(XmlWrapper, HandlersGetWideTextAndCanBeDisconnected)
{
  Recorder r;
  ASSERT_TRUE(r.Create(u"UTF-16LE", u""));
  const char16_t* part1 = u"<a x=\"\u00e9\" y=''>h\u00e9";
  const char16_t* part2 = u"llo<b/></a>";
  // A length of -1 means up to the NUL. This part ends inside the text, which is handed over at
  // once; the handler is then off, so llo from the second part is missing from the events.
  ASSERT_TRUE(r.Parse(part1, -1, false));
  r.SetCharacterDataHandler(false);
  ASSERT_TRUE(r.Parse(part2, -1, false));
  ASSERT_TRUE(r.Parse(nullptr, 0, true));
  EXPECT_EQ(U8(r.events.c_str()), "<a x=\u00e9 y=>[h\u00e9]<b></b></a>");
  EXPECT_EQ(r.GetErrorCode(), XML_ERROR_NONE);

  // Create again starts a fresh document; errors carry code, text and position.
  ASSERT_TRUE(r.Create(u"UTF-16LE", nullptr));
  EXPECT_FALSE(r.Parse(u"<a>\n\n  <b>&bogus;</b></a>", -1, true));
  EXPECT_EQ(r.GetErrorCode(), XML_ERROR_UNDEFINED_ENTITY);
  EXPECT_STREQ(r.GetErrorString(), "undefined entity");
  // The entity is on the third line, after two spaces and the three characters of the b tag, hence
  // column 5.
  EXPECT_EQ(r.GetCurrentLineNumber(), 3);
  EXPECT_EQ(r.GetCurrentColumnNumber(), 5);

  // Names that cannot be an encoding or a separator make no parser.
  EXPECT_FALSE(r.Create(u"UTF-16\u00e9", nullptr));
  // The failed Create leaves no parser, not even the one that was there before it.
  EXPECT_FALSE(r.IsCreated());
  EXPECT_FALSE(r.Create(nullptr, u"::"));
  EXPECT_TRUE(r.Create(nullptr, u":"));
}

TEST(XmlWrapperDeathTest, UseWithoutParserStopsTheProcess)
{
  // The assertion message goes to standard output; death tests read stderr.
  auto parseUncreated = [] {
    // EXPECT_DEATH runs the lambda in a child process, so redirecting standard output to standard
    // error there leaves the test program's own output alone.
    dup2(2, 1);
    Recorder r;
    r.Parse(u"<a/>", -1, true);
  };
  auto errorUncreated = [] {
    dup2(2, 1);
    Recorder r;
    r.GetCurrentLineNumber();
  };
  // Four backslashes in the source are two in the pattern, which match one printed backslash. The
  // line number is left open so that edits to that file do not break the test.
  const char* msg = "Assertion failed in file base\\\\kyXML\\\\xml\\\\kyXML, line [0-9]+\\.";
  EXPECT_DEATH(parseUncreated(), msg);
  EXPECT_DEATH(errorUncreated(), msg);
}

}  // namespace
