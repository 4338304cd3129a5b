// The sentence framer on its own: bytes in, sentences out, however the bytes
// are cut into reads.
#include "LoggerFramer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ptyPair.h"

using testenv::FrameSentence;

namespace {

// Sentences as their fields joined by '|', feeding `step` bytes at a time.
std::vector<std::string> Frame(const std::string& input, size_t step)
{
  // One framer serves all the pieces, since a sentence cut between two reads is finished from what
  // it kept of the first.
  LoggerFramer framer;
  std::vector<std::string> out;
  const auto* bytes = reinterpret_cast<const uint8_t*>(input.data());
  // step must not be 0 or the loop never ends. The last piece may be short: 27 bytes at step 7 go
  // in as 7, 7, 7 and 6.
  for (size_t at = 0; at < input.size(); at += step) {
    const size_t n = std::min(step, input.size() - at);
    for (const auto& fields : framer.Feed(bytes + at, n)) {
      std::string joined;
      // The separator goes in before every field but the first, so an empty field still shows, as
      // in PMTK182||3.
      for (size_t i = 0; i < fields.size(); ++i)
        joined += (i ? "|" : "") + std::string(fields[i].GetBuffer());
      out.push_back(joined);
    }
  }
  return out;
}

}  // namespace

TEST(LoggerFramer, SentencesWhateverTheReads)
{
  // The two lengths sit on either side of the field limit: 4351 bytes pass, and 4352 lose the
  // whole line, not just the field.
  const std::string field4351(4351, 'D');
  const std::string field4352(4352, 'D');
  // Rows with a bad line follow it with a good PMTK605, which shows that the framer picks up again
  // at the next sentence.
  struct Case {
    const char* what;
    std::string input;
    std::vector<std::string> sentences;
  } cases[] = {
      {"plain", "$PMTK001,182,7,3*20\r\n", {"PMTK001|182|7|3"}},
      {"ends before its checksum: without the last field", "$PMTK001,182\r\n", {"PMTK001"}},
      {"lower-case checksum digits", "$PMTK182,7,10000,8000*1b\r\n", {"PMTK182|7|10000|8000"}},
      {"noise first, two back to back", "xx\r\n$PMTK605*31\r\n$PMTK001,182,7,3*20\r\n",
       {"PMTK605", "PMTK001|182|7|3"}},
      {"wrong checksum dropped", "$PMTK001,182,7,3*21\r\n$PMTK605*31\r\n", {"PMTK605"}},
      {"checksum digit not hex", "$PMTK001,182,7,3*2G\r\n$PMTK605*31\r\n", {"PMTK605"}},
      {"text after the checksum", "$PMTK001,182,7,3*20x\r\n$PMTK605*31\r\n", {"PMTK605"}},
      {"noise right after a sentence is skipped", "$PMTK605*31\r\nx$PMTK605*31\r\n", {"PMTK605", "PMTK605"}},
      {"empty fields kept", FrameSentence("PMTK182,,3"), {"PMTK182||3"}},
      {"longest field passes", FrameSentence("PMTK182,8," + field4351), {"PMTK182|8|" + field4351}},
      {"one byte more drops the line", FrameSentence("PMTK182,8," + field4352) + "$PMTK605*31\r\n", {"PMTK605"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The whole input at once, single bytes, then sevens, which cut sentences at uneven places;
    // the result must be the same.
    EXPECT_EQ(Frame(c.input, c.input.size()), c.sentences);
    EXPECT_EQ(Frame(c.input, 1), c.sentences);
    EXPECT_EQ(Frame(c.input, 7), c.sentences);
  }
}

TEST(LoggerFramer, ResetForgetsAPartialSentence)
{
  LoggerFramer framer;
  const std::string head = "$PMTK001,18";
  EXPECT_TRUE(framer.Feed(reinterpret_cast<const uint8_t*>(head.data()), head.size()).empty());
  framer.Reset();
  // Joined to the head, this would make PMTK001,182,7,3*20, a valid sentence, and two would come
  // out. After Reset the tail has no "$" and is skipped as noise, leaving only PMTK605.
  const std::string rest = "2,7,3*20\r\n$PMTK605*31\r\n";
  auto got = framer.Feed(reinterpret_cast<const uint8_t*>(rest.data()), rest.size());
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(std::string(got[0][0].GetBuffer()), "PMTK605");
}
