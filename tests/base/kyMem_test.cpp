// Memory and NUL-terminated string helpers, folding, conversions, assertion.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

#include "kyMem.h"
#include "testEnv.h"

TEST(Memory, AllocReallocFree)
{
  EXPECT_EQ(kyAlloc(0, true), nullptr);
  // Resizing a null pointer allocates a new block, and with the flag set its bytes start as zero.
  unsigned char* p = (unsigned char*)kyRealloc(nullptr, 16, true);
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], 0) << i;
  kyMemSet(p, 0xAB, 16);
  // The block may move when it grows, so the returned pointer replaces the old one.
  p = (unsigned char*)kyRealloc(p, 4096, true);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[15], 0xAB);  // old bytes kept
  // Size 0 frees the block and returns null, so p must not be used or freed again.
  EXPECT_EQ(kyRealloc(p, 0, false), nullptr);  // freed (ASan would report a leak otherwise)
  EXPECT_EQ(kyMemSet(nullptr, 0, 4), nullptr);
  EXPECT_EQ(kyMemCopy(nullptr, "x", 1), nullptr);
}

TEST(NarrowHelpers, NullTolerance)
{
  char dst[8] = "junk";
  EXPECT_EQ(kyStrLen(nullptr), 0);
  EXPECT_STREQ(kyStrCopy(dst, nullptr), "");
  // The call before emptied the buffer, so it is filled again to show that the next one really
  // writes to it.
  std::strcpy(dst, "junk");
  EXPECT_STREQ(kyStrNCopy(dst, nullptr, 4), "");
  EXPECT_EQ(kyAtoI(nullptr), 0);
  EXPECT_EQ(kyAtoF(nullptr), 0.0);
  EXPECT_EQ(kyStrChr(nullptr, 'a'), nullptr);
  EXPECT_EQ(kyStrDup(nullptr), nullptr);
  // Null is equal to nothing, not even to another null, while two empty strings are equal.
  EXPECT_FALSE(kyStrEqual(nullptr, nullptr));
  EXPECT_FALSE(kyStrEqual("a", nullptr));
  EXPECT_TRUE(kyStrEqual("", ""));
  EXPECT_EQ(kyStrFindBlank(nullptr, true), nullptr);
}

TEST(NarrowHelpers, SearchForwardAndBackward)
{
  const char* t = "abcabd";
  EXPECT_EQ(kyStrStr(t, "abd"), t + 3);
  EXPECT_EQ(kyStrStr(t, "b"), t + 1);
  // An empty search text is never found, unlike with the standard strstr, which returns the start
  // of the text.
  EXPECT_EQ(kyStrStr(t, ""), nullptr);
  EXPECT_EQ(kyStrStr("", "a"), nullptr);
  EXPECT_EQ(kyStrStr(t, "abx"), nullptr);
  const char* u = "xaab";
  // The match tried at offset 1 fails on its second letter, and the search must resume at offset
  // 2, not after the letters already compared.
  EXPECT_EQ(kyStrStr(u, "ab"), u + 2);
  // The terminator does not count as a character to find, which also differs from the standard
  // strchr.
  EXPECT_EQ(kyStrChr(t, 0), nullptr);

  const char* r = "abxab";
  EXPECT_EQ(kyStrRStr(r, "ab"), r + 3);
  const char* ab = "ab";
  EXPECT_EQ(kyStrRStr(ab, "ab"), ab);
  EXPECT_EQ(kyStrRStr(ab, "ba"), nullptr);
  EXPECT_EQ(kyStrRStr(ab, "abc"), nullptr);
  const char* aaaa = "aaaa";
  // Overlapping matches count: "aaa" fits at offsets 0 and 1, and the last one wins.
  EXPECT_EQ(kyStrRStr(aaaa, "aaa"), aaaa + 1);
  const char* bab = "bab";
  // The second argument is where the backward search begins, so characters after it are not seen.
  // Starting at bab itself, the next check finds no a.
  EXPECT_EQ(kyStrRChr(bab, bab + 2, 'a'), bab + 1);
  EXPECT_EQ(kyStrRChr(bab, bab, 'a'), nullptr);
  EXPECT_EQ(kyStrRChr("", nullptr, 'a'), nullptr);
}

TEST(NarrowHelpers, FindBlankTreatsHighBytesAsBlank)
{
  const char* s = "ab c";
  EXPECT_EQ(kyStrFindBlank(s, false), s + 2);
  // The flag turns the search round: false looks for the first blank, true for the first character
  // that is not one. Here that is the very first letter.
  EXPECT_EQ(kyStrFindBlank(s, true), s);
  const char* h = "ab\xE9";
  EXPECT_EQ(kyStrFindBlank(h, false), h + 2);
  const char* lead = " \t\xE9x";
  EXPECT_EQ(kyStrFindBlank(lead, true), lead + 3);
}

TEST(NarrowHelpers, NumbersIgnoreTheLocale)
{
  testenv::ScopedLocale de("de_DE.UTF-8");
  ASSERT_TRUE(de.ok());
  // The German locale uses a decimal comma, so a conversion that followed it would stop at the
  // point and give 1. Text after the number is ignored.
  EXPECT_DOUBLE_EQ(kyAtoF(" 1.25xyz"), 1.25);
  EXPECT_DOUBLE_EQ(kyAtoF("-3e2"), -300.0);
  EXPECT_EQ(kyAtoI("  -42abc"), -42);
  EXPECT_DOUBLE_EQ(kyWcsToDouble(u"2.5"), 2.5);
}

TEST(NarrowHelpers, DupIsAnExactCopy)
{
  char* d = kyStrDup("hello");
  EXPECT_STREQ(d, "hello");
  kyFree(d);
}

TEST(WideHelpers, CopyCatAndNullSources)
{
  kyWChar b[16] = u"abc";
  EXPECT_EQ(std::u16string(kyWcsCat(b, u"de")), u"abcde");
  // The results build on each other: b holds "abcde" from the line before, and the count lets two
  // more characters in.
  EXPECT_EQ(std::u16string(kyWcsNCat(b, u"xyz", 2)), u"abcdexy");
  // A null source empties the target instead of leaving it alone, so b is filled again before each
  // of the next checks.
  EXPECT_EQ(std::u16string(kyWcsCat(b, nullptr)), u"");
  kyWcsCopy(b, u"abc");
  EXPECT_EQ(std::u16string(kyWcsNCat(b, nullptr, 3)), u"");
  kyWcsCopy(b, u"abc");
  // A count of 0 still empties the target, so even this call writes to the buffer.
  EXPECT_EQ(std::u16string(kyWcsNCopy(b, u"xy", 0)), u"");
  kyWChar pad[6] = u"zzzzz";
  kyWcsNCopy(pad, u"ab", 4);  // pads with NULs, writes no terminator beyond n
  EXPECT_EQ(pad[2], 0);
  EXPECT_EQ(pad[3], 0);
  EXPECT_EQ(pad[4], u'z');
  kyWChar* d = kyWcsDup(u"dup");
  EXPECT_EQ(std::u16string(d), u"dup");
  kyFree(d);
  EXPECT_EQ(kyWcsDup(nullptr), nullptr);
  EXPECT_EQ(kyWcsLen(nullptr), 0);
}

TEST(WideHelpers, CompareAndSearch)
{
  EXPECT_TRUE(kyWcsEqual(u"ABC", u"abc", true));
  EXPECT_FALSE(kyWcsEqual(u"ABC", u"abc", false));
  EXPECT_FALSE(kyWcsEqual(u"\x00C9", u"\x00E9", true));  // only ASCII folds
  EXPECT_FALSE(kyWcsEqual(nullptr, u"", true));
  EXPECT_FALSE(kyWcsEqual(u"ab", u"abc", true));
  EXPECT_TRUE(kyWcsLess(u"ab", u"abc"));
  // The order follows the code units, not the alphabet: Z is 0x5A and a is 0x61.
  EXPECT_TRUE(kyWcsLess(u"Z", u"a"));
  EXPECT_TRUE(kyWcsLess(u"a", u"\xFF00"));  // code units compare unsigned
  EXPECT_FALSE(kyWcsLess(u"\xD800", u"a"));
  EXPECT_FALSE(kyWcsLess(u"ab", u"ab"));
  const kyWChar* t = u"abcabd";
  EXPECT_EQ(kyWcsStr(t, u"abd"), t + 3);
  EXPECT_EQ(kyWcsStr(t, u""), nullptr);
  EXPECT_EQ(kyWcsRStr(t, u"ab"), t + 3);
  // As in the narrow form, the search runs backwards from the second argument, here from the d at
  // offset 5 to the c at offset 2.
  EXPECT_EQ(kyWcsRChr(t, t + 5, u'c'), t + 2);
  EXPECT_EQ(kyWcsChr(t, u'd'), t + 5);
}

TEST(WideHelpers, ToInt)
{
  struct {
    const kyWChar* text;
    int value;
  } cases[] = {{u"-12x3", -12}, {u"+7", 7}, {u" 5", 0}, {u"", 0}, {nullptr, 0}, {u"-", 0},
               {u"2147483647", 2147483647}, {u"2147483648", INT32_MIN}, {u"-2147483648", INT32_MIN},
               {u"4294967297", 1}, {u"0042", 42}};
  // Parsing stops at the first character that is not a digit. A leading blank gives 0, though
  // kyAtoI skips blanks. Overflow wraps at 32 bits: 4294967297 is 2^32 + 1 and gives 1. The
  // failure message handles the null entry separately, because a string cannot be built from it.
  for (auto& c : cases) EXPECT_EQ(kyWcsToInt(c.text), c.value) << (c.text ? std::string(c.text, c.text + kyWcsLen(c.text)) : "NULL");
}

TEST(Characters, FoldingTable)
{
  // Every code unit from U+00C0 to U+00FF against the table of folds.
  const char* expect =
      "AAAAAA\xC6" "CEEEEIIII"
      "\xD0NOOOOO\xD7\xD8UUUUY\xDE\xDF"
      "aaaaaa\xE6" "ceeeeiiii"
      "\xF0nooooo\xF7\xF8uuuuy\xFEy";
  // The entry for a character sits at its code minus 0xC0, and one without a fold stands for
  // itself. The cast keeps bytes above 0x7F from turning negative where char is signed.
  for (int c = 0xC0; c <= 0xFF; ++c) EXPECT_EQ(kyFoldAccent((kyWChar)c), (unsigned char)expect[c - 0xC0]) << std::hex << c;
  EXPECT_EQ(kyFoldAccent(u'A'), u'A');
  EXPECT_EQ(kyFoldAccent(0x0100), 0x0100);
  EXPECT_EQ(kyFoldAccent(0xBF), 0xBF);
}

TEST(Characters, NarrowWideAndSearchForms)
{
  EXPECT_EQ(kyWcharToChar(0x00E9), 'e');
  EXPECT_EQ(kyWcharToChar(0x00E0), 'a');
  EXPECT_EQ((unsigned char)kyWcharToChar(0x00C6), 0xC6);
  // After folding, only the low byte is kept, so 0x20AC becomes 0xAC.
  EXPECT_EQ((unsigned char)kyWcharToChar(0x20AC), 0xAC);
  // The byte is widened with its sign, so 0xE9 becomes 0xFFE9 and not U+00E9. Text widened this
  // way differs from what kyStrToWcsN makes of it.
  EXPECT_EQ(kyCharToWchar((char)0xE9), 0xFFE9);
  EXPECT_EQ(kyCharToWchar((char)0x80), 0xFF80);
  EXPECT_EQ(kyCharToWchar('A'), u'A');
  EXPECT_EQ(kyFoldSearchChar(0x00C9), u'e');
  EXPECT_EQ(kyFoldSearchChar(u'Q'), u'q');
  // The search form keeps letters, lowered and without accents. A digit turns into a blank, and so
  // does 0xC6, which has no fold.
  EXPECT_EQ(kyFoldSearchChar(u'7'), u' ');
  EXPECT_EQ(kyFoldSearchChar(0x00C6), u' ');
  EXPECT_EQ(kyWToLower(0x00C0), 0x00C0);
  EXPECT_TRUE(kyIsWDigit(u'9'));
  EXPECT_FALSE(kyIsWDigit(0xFF10));  // fullwidth digits are not digits here
}

TEST(Conversions, ScratchBuffersAreSharedAndOverwritten)
{
  char* a = kyWcsToStr(u"first");
  char* b = kyWcsToStr(u"Caf\x00E9");
  // Both calls return the same buffer, so the text of the first is lost. A caller that needs it
  // longer must copy it before the next call.
  EXPECT_EQ(a, b);
  EXPECT_STREQ(a, "Cafe");
  kyWChar* w = kyStrToWcs("x\xE9");
  EXPECT_EQ(std::u16string(w), u"x\xFFE9");
  kyWChar* f = kyWcsFoldAccents(u"\x00C0l\x00E8");
  // Widening and accent folding share one wide buffer, so w now reads as the folded text.
  EXPECT_EQ(w, f);
  EXPECT_EQ(std::u16string(w), u"Ale");
  EXPECT_STREQ(kyWcsToStr(nullptr), "");
  EXPECT_EQ(kyStrToWcs("")[0], 0);
}

TEST(Conversions, LongTextIsCutToTheBuffer)
{
  std::u16string longW(3000, u'w');
  // 1023 characters and the terminator fill a buffer of 1024. Longer text is cut without any sign
  // to the caller.
  EXPECT_EQ(std::strlen(kyWcsToStr(longW.c_str())), 1023u);
  std::string longA(5000, 'n');
  EXPECT_EQ(kyWcsLen(kyStrToWcs(longA.c_str())), 1023);
  EXPECT_EQ(kyWcsLen(kyWcsFoldAccents(longW.c_str())), 1023);
}

TEST(Conversions, EachThreadHasItsOwnBuffer)
{
  char* mine = kyWcsToStr(u"main");
  std::thread t([] { kyWcsToStr(u"other thread"); });
  // The other thread must have finished before the check, or its write might come too late to show
  // a shared buffer.
  t.join();
  EXPECT_STREQ(mine, "main");
}

TEST(AssertionDeathTest, PrintsTheModuleAndLineThenEnds)
{
  // The empty pattern accepts any error output, because the message itself goes to standard
  // output.
  EXPECT_DEATH(kyAssertFail("base\\kyUtil\\kySys\\sys", 38), "");
  EXPECT_DEATH(KY_ASSERT(1 + 1 == 3, "base\\kyUtil\\utDM\\uniFile"), "");
  KY_ASSERT(true, "never");
}

// The message goes to standard output, which death tests do not capture:
// run the failing check in a child with its output on a pipe.
static std::string RunAndCaptureStdout(void (*body)(), int* status)
{
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  // Output still buffered here would be copied into the child by fork and could turn up in the
  // captured text.
  fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // From here on, whatever the child writes to standard output goes into the pipe.
    dup2(fds[1], 1);
    body();
    // Reached if body returns. _exit skips the exit handlers and buffers inherited from the
    // parent, and status 0 shows that the check did not end the process.
    _exit(0);
  }
  // The parent must close its own write end, or read would never report the end of the data and
  // the loop would hang.
  close(fds[1]);
  std::string out;
  char buf[256];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, (size_t)n);
  close(fds[0]);
  // Waiting comes after the pipe is drained, since a child blocked on a full pipe would never end.
  waitpid(pid, status, 0);
  return out;
}

TEST(AssertionDeathTest, ExactMessageOnStandardOutput)
{
  int status = 0;
  std::string out = RunAndCaptureStdout([] { kyAssertFail("base\\kyUtil\\kySys\\sys", 38); }, &status);
  EXPECT_EQ(out, "Assertion failed in file base\\kyUtil\\kySys\\sys, line 38.\n\n");
  EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0));

  out = RunAndCaptureStdout([] { kyAssertFail(nullptr, 7); }, &status);
  // Without a module name the line number is left out as well, so the 7 does not appear.
  EXPECT_EQ(out, "Assertion failed.\n\n");
  EXPECT_TRUE(WIFSIGNALED(status));

  // An overlong module name is cut to the message buffer, never overrun.
  out = RunAndCaptureStdout([] { kyAssertFail(std::string(5000, 'm').c_str(), 1); }, &status);
  // The message is cut to 1023 characters and one more character follows it, 1024 in all.
  EXPECT_EQ(out.size(), 1023u + 1u);
  EXPECT_TRUE(WIFSIGNALED(status));
}
