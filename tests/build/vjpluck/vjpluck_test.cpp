// VJPLUCK run as a program over a small data file written in the data-file
// layout: every term record byte for byte (header, word numbers, keys) for the
// field types, stop words, paragraph and line marks; no padding record; the
// screen lines; and one table of faults with their error files.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "build/common/terms.h"
#include "pipeline/term_files.h"
#include "test_support.h"

namespace {

using kxtest::FileExists;
using kxtest::ReadFile;
using kxtest::RunResult;
using kxtest::TempDir;
using kxtest::WriteFile;
using termfix::Key;

const char kScript[] =
    "TITLE~ 1 0 S~ 1 C\r\n"    // 0: wrapped, stop words dropped
    "BODY~ 1 1 S~ 0 c\r\n"     // 1: formatted
    "PRICE~ 1 0 N~ 0 N\r\n"    // 2
    "CODES~ 1 0 n~ 1 n\r\n"    // 3: stop words on for a numeric field
    "DATE~ 1 0 D~ 0 D\r\n"     // 4
    "OWN~ 1 0 +#~ 0 C\r\n"     // 5: stop characters of its own
    "EOR~ 0 1 S~ 0 C\r\n";

// One VjdRecord: the count, the {Num, Len} pairs, the data.
std::string Rec(const std::vector<std::pair<int, std::string>>& entries) {
  auto le16 = [](int v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; };
  std::string out = le16(static_cast<int>(entries.size()));
  for (const auto& e : entries) out += le16(e.first) + le16(static_cast<int>(e.second.size()));
  for (const auto& e : entries) out += e.second;
  return out;
}

std::string NumKey(std::initializer_list<std::pair<int, std::string>> parts) {
  std::string k(30, ' ');
  for (const auto& p : parts) k.replace(static_cast<size_t>(p.first), p.second.size(), p.second);
  return k;
}

struct Want {
  size_t record;     // index into the fixture's records
  uint16_t word;
  uint16_t field;
  std::string key;
};

class Pluck : public ::testing::Test {
 protected:
  void SetUp() override {
    Put("T.SCR", kScript);
    Put("STOPWORD.LST", "THE OF\r\nKG\r\n");
  }
  // Writes the data file and remembers each record's address and length.
  void Data(const std::vector<std::string>& recs) {
    std::string bytes;
    offsets_.clear();
    lengths_.clear();
    for (const std::string& r : recs) {
      offsets_.push_back(static_cast<int32_t>(bytes.size()));
      lengths_.push_back(static_cast<uint16_t>(r.size()));
      bytes += r;
    }
    Put("T.VJD", bytes);
  }
  std::string Expected(const std::vector<Want>& want) {
    std::string out;
    for (const Want& w : want)
      out += termfix::TermRec(w.key, lengths_[w.record], offsets_[w.record], w.word, w.field);
    return out;
  }
  RunResult Run(const std::vector<std::string>& args) {
    return kxtest::Run("vjpluck", args, dir_.path(), {{"KX_DRIVES", "C=" + dir_.path()}});
  }
  void Put(const std::string& name, const std::string& bytes) { WriteFile(dir_.file(name), bytes); }
  std::string Get(const std::string& name) { return ReadFile(dir_.file(name)); }
  TempDir dir_;
  std::vector<int32_t> offsets_;
  std::vector<uint16_t> lengths_;
};

TEST_F(Pluck, TermRecordsOfEveryFieldType) {
  Data({
      Rec({{0, " New  York,"}}),                                          // 0
      Rec({{0, "THE CITY OF LIGHTS"}}),                                   // 1
      Rec({{0, std::string(35, 'w')}}),                                   // 2
      Rec({{2, "12.5 8"}}),                                // 3
      Rec({{2, "approx 12"}}),                                            // 4
      Rec({{3, "12 kg 14 x5 7"}}),                                        // 5
      Rec({{4, "1994-05-03"}}),                                           // 6
      Rec({{0, "one\xFFtwo"}, {1, std::string("\0line one\0\xFFx", 13)}}),  // 7
      Rec({{0, "A"}, {5, "b+c##d e"}, {0, "B"}}),                          // 8
      Rec({}),                                                            // 9
      Rec({{4, "the 7"}}),                                                // 10
  });
  ASSERT_EQ(Run({"T.VJD", "T.SCR", "0", "1", "2", "3", "4", "5"}).exit_code, 0);
  const std::string d3_12_5 = NumKey({{19, "12"}, {21, ".5"}});
  const std::string got = Get("XTRACTED.TXT");
  const std::string want = Expected({
      {0, 0, 0, Key("NEW")},
      {0, 1, 0, Key("YORK")},
      {1, 1, 0, Key("CITY")},              // THE and OF are stop words but keep their numbers
      {1, 3, 0, Key("LIGHTS")},
      {2, 0, 0, std::string(30, 'W')},
      {3, 0, 2, d3_12_5},                  // word 1 of an "N" field ends it
      {5, 0, 3, NumKey({{19, "12"}})},     // kg: a stop word; x5: outside the numeric set
      {5, 2, 3, NumKey({{19, "14"}})},
      {5, 4, 3, NumKey({{20, "7"}})},
      {6, 0, 4, NumKey({{0, "-"}, {11, "1994-05-03"}})},
      {7, 0, 0, Key("ONE")},               // FFh ends a word of wrapped text
      {7, 1, 0, Key("TWO")},
      {7, 0, 1, Key("LINE")},              // 00h ends a word of formatted text,
      {7, 1, 1, Key("ONE")},
      {7, 2, 1, Key("\xFFX")},             // where FFh is a letter like any other
      {8, 0, 0, Key("A")},
      {8, 0, 5, Key("B")},                 // own stop characters; the blank is none of them
      {8, 1, 5, Key("C")},
      {8, 2, 5, Key("D E")},
      {8, 0, 0, Key("B")},                 // each entry counts from 0
      {10, 0, 4, NumKey({{18, "THE"}})},   // a date keeps every character
      {10, 1, 4, NumKey({{20, "7"}})},
  });
  EXPECT_EQ(termfix::Split(got), termfix::Split(want));
}

// Two arguments naming one field give its words twice, each with its decimal places.
TEST_F(Pluck, DecimalPlacesPerArgument) {
  Data({Rec({{2, "7.12345"}}), Rec({{3, "1.5 -2"}})});
  ASSERT_EQ(Run({"T.VJD", "T.SCR", "2", "2/0", "3/12", "3/"}).exit_code, 0);
  EXPECT_EQ(Get("XTRACTED.TXT"), Expected({
                                     {0, 0, 2, NumKey({{20, "7"}, {21, ".123"}})},
                                     {0, 0, 2, NumKey({{23, "7"}})},
                                     {1, 0, 3, NumKey({{11, "1"}, {12, ".5"}})},
                                     {1, 1, 3, NumKey({{0, "-"}, {10, "-2"}})},
                                     {1, 0, 3, NumKey({{20, "1"}, {21, ".5"}})},
                                     {1, 1, 3, NumKey({{0, "-"}, {19, "-2"}})},
                                 }));
}

// The old extractor appended a copy of a record to an extract of a multiple of
// 1500 records; the copy counted its term once too often.
TEST_F(Pluck, NoPaddingRecordAfterAWholeNumberOfChunks) {
  std::vector<std::string> recs;
  for (int i = 0; i < 750; ++i) recs.push_back(Rec({{0, "ALPHA BETA"}}));
  Data(recs);
  ASSERT_EQ(Run({"T.VJD", "T.SCR", "0"}).exit_code, 0);
  EXPECT_EQ(Get("XTRACTED.TXT").size(), 60000u);

  // A record of more than 1631 terms is written in parts and loses none.
  std::string many;
  for (int i = 0; i < 2000; ++i) many += "w ";
  Data({Rec({{0, many}})});
  ASSERT_EQ(Run({"T.VJD", "T.SCR", "0"}).exit_code, 0);
  const std::vector<std::string> out = termfix::Split(Get("XTRACTED.TXT"));
  ASSERT_EQ(out.size(), 2000u);
  EXPECT_EQ(kit::GetTermRecord(termfix::U(out[1999])).Hdr.WordNum, 1999);

  // A field in no record gives an empty extract.
  ASSERT_EQ(Run({"T.VJD", "T.SCR", "4"}).exit_code, 0);
  EXPECT_TRUE(FileExists(dir_.file("XTRACTED.TXT")));
  EXPECT_EQ(Get("XTRACTED.TXT"), "");

  // So does an empty data file, which maps to no address at all.
  Data({});
  ASSERT_EQ(Get("T.VJD"), "");
  ASSERT_EQ(Run({"T.VJD", "T.SCR", "0"}).exit_code, 0);
  EXPECT_EQ(Get("XTRACTED.TXT"), "");
}

TEST_F(Pluck, ScreenLines) {
  Data({Rec({{0, "X"}})});
  RunResult r = Run({"T.VJD", "T.SCR", "0", "3/2"});
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find("\nReading T.SCR.\nReading T.VJD.\nReading STOPWORD.LST.\n\n"
                       "Writing XTRACTED.TXT for field(s) 0 3 \n\nRecord "),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("      1"), std::string::npos);
}

TEST_F(Pluck, FaultsAndTheirErrorFiles) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string data;       // the data file ("" keeps the good one)
    std::string message;    // after the first line
    bool extract_made;
  };
  const std::string good = Rec({{0, "X"}});
  std::vector<std::string> too_many = {"T.VJD", "T.SCR"};
  for (int i = 0; i < 26; ++i) too_many.push_back("0");
  const std::vector<Case> kCases = {
      {"two arguments", {"T.VJD", "T.SCR"}, "", "\r\nCOMMAND LINE ERROR.", false},
      {"26 field numbers", too_many, "", "\r\nCommand line error:  Too many fields to extract (25 max). \r\n", false},
      {"a letter in a field number", {"T.VJD", "T.SCR", "1a"}, "", "\r\nCommand line error:  Bad index field number. \r\n", false},
      {"a negative field number", {"T.VJD", "T.SCR", "-1"}, "", "\r\nCommand line error:  Bad index field number. \r\n", false},
      {"13 decimal places", {"T.VJD", "T.SCR", "2/13"}, "", "\r\nCommand line error:  Decimal places out of range. \r\n", false},
      {"decimal places of many digits", {"T.VJD", "T.SCR", "2/99999999999999999999"}, "",
       "\r\nCommand line error:  Decimal places out of range. \r\n", false},
      {"field number of the end line", {"T.VJD", "T.SCR", "6"}, "",
       "\r\nCommand line error:  Index number > largest field number. \r\n", false},
      {"field number of many digits", {"T.VJD", "T.SCR", "99999999999999999999"}, "",
       "\r\nCommand line error:  Index number > largest field number. \r\n", false},
      {"no script", {"T.VJD", "NONE.SCR", "0"}, "", "\r\nScript file NONE.SCR cannot be opened. \r\n", false},
      {"no data file", {"NONE.VJD", "T.SCR", "0"}, "", "\r\nVJD file NONE.VJD cannot be opened. \r\n", false},
      // A data file that the packer cannot have written is refused as damaged,
      // naming the record; the record before it is extracted.
      {"a count of 513 entries", {"T.VJD", "T.SCR", "0"}, good + std::string("\x01\x02", 2),
       "\r\nVJD file T.VJD is damaged at record 1. \r\n", true},
      {"a count of -1", {"T.VJD", "T.SCR", "0"}, good + std::string("\xFF\xFF", 2),
       "\r\nVJD file T.VJD is damaged at record 1. \r\n", true},
      {"a record past the end", {"T.VJD", "T.SCR", "0"}, good + Rec({{0, "ABC"}}).substr(0, 8),
       "\r\nVJD file T.VJD is damaged at record 1. \r\n", true},
      {"a negative length", {"T.VJD", "T.SCR", "0"}, good + std::string("\x01\0\0\0\xFF\xFF", 6),
       "\r\nVJD file T.VJD is damaged at record 1. \r\n", true},
      {"a header cut in its entries", {"T.VJD", "T.SCR", "0"}, good + Rec({{0, "AB"}, {0, "C"}}).substr(0, 7),
       "\r\nVJD file T.VJD is damaged at record 1. \r\n", true},
      {"a count cut to one byte", {"T.VJD", "T.SCR", "0"}, good + std::string("\x01", 1),
       "\r\nVJD file T.VJD is damaged at record 1. \r\n", true},
      {"a damaged third record", {"T.VJD", "T.SCR", "0"}, good + Rec({{1, "Y"}}) + std::string("\x01\0\0\0\0\x80", 6),
       "\r\nVJD file T.VJD is damaged at record 2. \r\n", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Put("T.VJD", c.data.empty() ? good : c.data);
    kxtest::WriteFile(dir_.file("XTRACTED.TXT"), "old");
    RunResult r = Run(c.args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(Get("VJPLUCK.ERR"), "ERROR IN VJPLUCK.EXE\r\n  " + c.message);
    // Faults before the output is opened leave the old extract; later ones keep
    // the records completed before them.
    if (c.extract_made) {
      EXPECT_EQ(termfix::Split(Get("XTRACTED.TXT")).size(), 1u);
    } else {
      EXPECT_EQ(Get("XTRACTED.TXT"), "old");
    }
  }
}

// A data file cut while it is read (the kernel's bus error under the mapping)
// is a data file that cannot be read: the error file and exit code, not a
// killed extractor. XTRACTED.TXT is a pipe here, which holds the extractor in
// its open until the data file has been taken and cut.
TEST_F(Pluck, DataFileCutWhileItIsReadIsAReadFault) {
  std::vector<std::string> recs;
  for (int i = 0; i < 20000; ++i) recs.push_back(Rec({{0, "WORD" + std::to_string(i) + " MORE WORDS"}}));
  Data(recs);
  RunResult r = kxtest::RunCuttingInput("vjpluck", {"T.VJD", "T.SCR", "0"}, dir_.path(), "XTRACTED.TXT", "T.VJD", 0,
                                        {{"KX_DRIVES", "C=" + dir_.path()}});
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
  EXPECT_EQ(Get("VJPLUCK.ERR"), "ERROR IN VJPLUCK.EXE\r\n  \r\nVJD file T.VJD cannot be read. \r\n");
}

TEST_F(Pluck, ScriptAndStopWordFaults) {
  Data({Rec({{0, "X"}})});
  Put("BAD.SCR", "A~ 1 0 S~ 0 C\r\nB~ 1 0 S~ 0 X\r\nEOR~ 0 1 S~ 0 C\r\n");
  RunResult r = Run({"T.VJD", "BAD.SCR", "0"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(Get("VJPLUCK.ERR"), "ERROR IN VJPLUCK.EXE\r\n  \r\nERROR in BAD.SCR file: \r\n"
                                "Data field type not C, c, D, M, N, or n on field line 1.\r\n");

  // The stop-word list must exist even when no field drops stop words; the
  // extract is created before it is looked for.
  kxtest::WriteFile(dir_.file("XTRACTED.TXT"), "old");
  ASSERT_EQ(std::remove(dir_.file("STOPWORD.LST").c_str()), 0);
  r = Run({"T.VJD", "T.SCR", "4"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(Get("VJPLUCK.ERR"), "ERROR IN VJPLUCK.EXE\r\n  \r\nStopword list file STOPWORD.LST cannot be opened. \r\n");
  EXPECT_EQ(Get("XTRACTED.TXT"), "");
}

TEST_F(Pluck, Usage) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"?x"}}) {
    RunResult r = Run(args);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find("VJPLUCK v 1.9:  Reads db_name.VJD & db_name.SCR files (+ STOPWORD.LST)."),
              std::string::npos);
    EXPECT_NE(r.out.find("Range:  0 .. 10"), std::string::npos);
    EXPECT_FALSE(FileExists(dir_.file("VJPLUCK.ERR")));
  }
}

}  // namespace
