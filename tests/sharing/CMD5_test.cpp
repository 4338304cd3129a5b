// MD5 against RFC 1321's suite, md5sum and Python's hashlib.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "missingTool.h"
#include "CMD5.h"
#include "FlickrApi.h"
#include "serviceFakes.h"
#include "testEnv.h"
#include "toolRunner.h"

namespace {

// Compares md5HexDigest, CMD5 and flickrSign with fixed digests and with what outside programs
// compute. A test that needs a tool looks it up, lets it write to a file in a temporary directory
// and reads that file back here; the first 32 characters are the digest in hex, and what the tool
// prints after them is cut off. The signing test works through the options object set for the
// whole program, so it must withdraw its own again.
std::string ReadText(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(MD5, GivesTheRfc1321SuiteDigests)
{
  const std::pair<const char*, const char*> suite[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [input, digest] : suite)
    EXPECT_EQ(md5HexDigest(input), digest) << '"' << input << '"';
}

TEST(MD5, PiecesAcrossBlocksAndFinalState)
{
  // 135 bytes are two 64-byte blocks and 7 more. The pieces end at 63, 65 and 135: one byte short
  // of a block, one byte past it, then across the second boundary at 128 with 7 bytes left for
  // Finalize.
  const std::string bytes(135, 'q');
  CMD5 pieces;
  EXPECT_EQ(pieces.HexDigest(), "") << "nothing before Finalize";
  pieces.Update(bytes.data(), 63);
  pieces.Update(bytes.data() + 63, 2);
  pieces.Update(bytes.data() + 65, 70);
  pieces.Finalize();
  EXPECT_EQ(pieces.HexDigest(), md5HexDigest(bytes));
  const std::string before = pieces.HexDigest();
  pieces.Update("more", 4);
  pieces.Finalize();
  EXPECT_EQ(pieces.HexDigest(), before) << "final for good";
  // 56 bytes leave no room for the length: padding takes a second block.
  EXPECT_EQ(md5HexDigest(std::string(56, 'a')), "3b0c8ac703f828b04c6c197006d17218");
}

TEST(MD5, AgreesWithMd5sumOnRandomInputs)
{
  const std::string md5sum = testenv::FindProgram("md5sum");
  if (md5sum.empty())
    MIRELTA_MISSING_TOOL("no md5sum");
  testenv::TempDir tmp;
  // A fixed seed gives the same lengths, 0 to 2999, and the same bytes on each run, so a failure
  // can be repeated.
  std::mt19937 random(20261214);
  for (int round = 0; round < 12; ++round) {
    std::string bytes(random() % 3000, '\0');
    for (char& c : bytes)
      c = char(random());
    const std::string in = tmp.path() + "/in", out = tmp.path() + "/out";
    std::ofstream(in, std::ios::binary) << bytes;
    ASSERT_EQ(testenv::RunTool({md5sum, in}, out, "/dev/null"), 0);
    EXPECT_EQ(ReadText(out).substr(0, 32), md5HexDigest(bytes)) << bytes.size() << " bytes";
  }
}

// Flickr's published example: foo=1, bar=2, baz=3 sign "SECRETbar2baz3foo1".
TEST(MD5, FlickrSignaturesMatchPythonHashlib)
{
  struct Secret : SharingOptions_I {
    std::string GetFlickrApiSecret() const override { return "SECRET"; }
  } secret;
  SetSharingOptions(&secret);
  const std::string sig = flickrSign({{"foo", "1"}, {"bar", "2"}, {"baz", "3"}});
  // secret is a local object: its pointer is taken back before a failing ASSERT can leave the
  // test.
  SetSharingOptions(nullptr);
  const std::string python = testenv::FindProgram("python3");
  if (python.empty())
    MIRELTA_MISSING_TOOL("no python3");
  testenv::TempDir tmp;
  const std::string out = tmp.path() + "/out";
  ASSERT_EQ(testenv::RunTool({python, "-c", "import hashlib;print(hashlib.md5(b'SECRETbar2baz3foo1').hexdigest())"},
                             out, "/dev/null"),
            0);
  EXPECT_EQ(ReadText(out).substr(0, 32), sig);
}
