// The shared script reader: items read under the rules of formatted input,
// the end line, the limits, each reader's checks, and the stop-character sets.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "build/common/kit.h"

namespace {

using kit::ScriptFault;
using kit::ScriptReader;

// Feeds script texts through a temporary file into the kit's reader and checks the field table and
// the result it gives. ReadScript fills the table and reports the first fault; CheckFields is a
// second pass over the fields read, with rules that depend on the program; ChooseStopSet turns a
// field's stop item into its final set of characters. This holder allocates a table and frees it
// at the end of its scope, so each case starts with a new one.
struct Table {
  Table() : t(kit::AllocFieldTable()) {}
  ~Table() { kit::FreeFieldTable(t); }
  kit::df_struct* t;
};

// The temporary file is opened in binary mode, so the \r\n pairs reach the reader unchanged. The
// rewind is needed between writing and reading on the same stream.
kit::ScriptResult Read(const std::string& text, kit::df_struct* t, const kit::ScriptOptions& o) {
  FILE* f = tmpfile();
  std::fwrite(text.data(), 1, text.size(), f);
  std::rewind(f);
  kit::ScriptResult r = kit::ReadScript(f, t, o);
  std::fclose(f);
  return r;
}

// Builds n valid field lines numbered from zero, so the last of 512 is F511.
std::string Fields(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "F" + std::to_string(i) + "~ 1 0 S~ 1 C\r\n";
  return s;
}

TEST(ReadScript, FaultsAndCountsTable) {
  const kit::ScriptOptions plain = kit::ScriptOptionsFor(ScriptReader::Packer);
  const kit::ScriptOptions pluck = kit::ScriptOptionsFor(ScriptReader::Pluck);
  struct Case {
    const char* what;
    std::string text;
    kit::ScriptOptions opt;
    // Compared only when no fault is expected; in the fault cases the name is compared instead.
    int count;
    ScriptFault fault;
    // Index of the failing field, counted from zero: a fault in the second field gives 1. With 512
    // fields the table is full after 511, so the fault is at 511 and names F511.
    int line;
    std::string name;
  } cases[] = {
      {"two fields", "TITLE~ 1 0 S~ 1 C\r\nBODY~ 0 1 S~ 0 c\r\nEOR~ 0 1 S~ 0 C\r\n", plain, 2, ScriptFault::None, 0, ""},
      {"items spread over lines and tabs", "\r\n  TI TLE~\t1\r\n0 S~ 1\r\n C EOR~", plain, 1, ScriptFault::None, 0, ""},
      {"no end line", "A~ 1 0 S~ 1 C\r\nB~ 1 0 S~ 1 C\r\n", plain, 2, ScriptFault::Incomplete, 2, ""},
      {"end line first", "EOR~ 0 1 S~ 0 C\r\nA~ 1 0 S~ 1 C\r\n", plain, 0, ScriptFault::None, 0, ""},
      {"end line in lower case, incomplete", "A~ 1 0 S~ 1 C\r\neor~", plain, 1, ScriptFault::None, 0, ""},
      {"EORDATE ends the list", "A~ 1 0 S~ 1 C\r\nEORDATE~ 1 0 S~ 1 C\r\nB~ x", plain, 1, ScriptFault::None, 0, ""},
      {"empty stop-character item", "A~ 1 0 S~ 1 C\r\nB~ 1 0 ~ 1 C\r\nEOR~", plain, 1, ScriptFault::Incomplete, 1, "B"},
      {"flag not a number", "A~ 1 x S~ 1 C\r\nEOR~", plain, 0, ScriptFault::Incomplete, 0, "A"},
      {"type missing at the end", "A~ 1 0 S~ 1", plain, 0, ScriptFault::Incomplete, 0, "A"},
      {"name of 10 accepted", "ABCDEFGHIJ~ 1 0 S~ 1 C EOR~", plain, 1, ScriptFault::None, 0, ""},
      {"name of 11 refused", "A~ 1 0 S~ 1 C ABCDEFGHIJK~ 1 0 S~ 1 C EOR~", plain, 1, ScriptFault::Incomplete, 1, "ABCDEFGHIJK"},
      {"stop item of 50 refused", "A~ 1 0 " + std::string(50, ',') + "~ 1 C EOR~", plain, 0, ScriptFault::Incomplete, 0, "A"},
      {"stop item of 49 accepted", "A~ 1 0 " + std::string(49, ',') + "~ 1 C EOR~", plain, 1, ScriptFault::None, 0, ""},
      {"type tested by the extractor", "A~ 1 0 S~ 1 C\r\nB~ 1 0 S~ 1 X\r\nC~ 1\r\n", pluck, 1, ScriptFault::BadType, 1, "B"},
      {"type not tested by the packer", "A~ 1 0 S~ 1 C\r\nB~ 1 0 S~ 1 X\r\nC~ 1\r\n", plain, 2, ScriptFault::Incomplete, 2, "C"},
      {"511 fields", Fields(511) + "EOR~ 0 1 S~ 0 C\r\n", plain, 511, ScriptFault::None, 0, ""},
      {"512 fields", Fields(512) + "EOR~ 0 1 S~ 0 C\r\n", plain, 511, ScriptFault::TooMany, 511, "F511"},
  };
  for (const Case& c : cases) {
    Table t;
    kit::ScriptResult r = Read(c.text, t.t, c.opt);
    EXPECT_EQ(r.fault, c.fault) << c.what;
    EXPECT_EQ(r.line, c.line) << c.what;
    if (c.fault == ScriptFault::None) {
      EXPECT_EQ(r.count, c.count) << c.what;
    } else {
      EXPECT_EQ(r.name, c.name) << c.what;
    }
  }
}

TEST(ReadScript, EntriesHoldTheItemsAndTheEndLine) {
  Table t;
  kit::ScriptResult r = Read("TI TLE~\t1  0 ,;. x~ 2\r\n c\r\neor~ 0 1 S~ 0 C\r\n", t.t,
                             kit::ScriptOptionsFor(ScriptReader::Chain));
  ASSERT_EQ(r.fault, ScriptFault::None);
  ASSERT_EQ(r.count, 1);
  EXPECT_STREQ(t.t[0].Name, "TI TLE");
  EXPECT_EQ(t.t[0].Index, 1);
  EXPECT_EQ(t.t[0].Format, 0);
  EXPECT_STREQ(t.t[0].StopCh, ",;. x");  // blanks kept after the first character
  // A 2 is stored without a fault here; the range of the flags is left to CheckFields.
  EXPECT_EQ(t.t[0].StopWords, 2);
  EXPECT_EQ(t.t[0].Type, 'c');
  EXPECT_EQ(t.t[0].Num, 0);
  EXPECT_STREQ(t.t[1].Name, "eor");  // the end line's entry follows the last field
  EXPECT_EQ(t.t[1].Num, 1);
  EXPECT_EQ(t.t[2].Name[0], '\0');  // the rest stays zero
}

// The first letter picks the set, and "nums" shows that lower case works too; an item such as ",;"
// is taken as it stands. One more byte closes the set: 0xFF for format 0, zero for the formats 1
// and 2 used here. So ",;" with format 0 gives 3 bytes. The expected strings carry explicit
// lengths because a zero byte would otherwise end them early.
TEST(ChooseStopSet, FirstCharacterChoosesTheSet) {
  struct Case {
    const char* item;
    int16_t format;
    std::string want;
  } cases[] = {
      {"S", 0, std::string(" ;.:,'?-()*_^\r\n\"\xFF", 17)},
      {"Standard or not", 1, std::string(" ;.:,'?-()*_^\r\n\"\0", 17)},
      {"N", 0, std::string(" \r\n\xFF", 4)},
      {"nums", 1, std::string(" \r\n\0", 4)},
      {"D", 2, std::string(" \r\n\0", 4)},
      {",;", 0, std::string(",;\xFF", 3)},
  };
  for (const Case& c : cases) {
    kit::df_struct f;
    std::memset(&f, 0, sizeof f);
    std::strcpy(f.StopCh, c.item);
    f.Format = c.format;
    kit::ChooseStopSet(f);
    EXPECT_EQ(f.NumStopCh, static_cast<int16_t>(c.want.size())) << c.item;
    // Built from the stored count, not as a C string, since the closing byte can be zero and must
    // be compared as well.
    EXPECT_EQ(std::string(f.StopCh, static_cast<size_t>(f.NumStopCh)), c.want) << c.item;
  }
  // Blanks before the item are skipped by the reader: " S" is the standard set.
  Table t;
  ASSERT_EQ(Read("A~ 1 0    S~ 1 C EOR~", t.t, kit::ScriptOptionsFor(ScriptReader::Pluck)).fault,
            ScriptFault::None);
  // The extractor's options make ReadScript expand the set itself, with no call to ChooseStopSet
  // here: 16 characters and the closing byte.
  EXPECT_EQ(t.t[0].NumStopCh, 17);
}

// The first four cases mend one value at a time to show which fault wins: type, then index, then
// format, then stopword flag. The job writer's check looks at the type alone, so index 2, format 5
// and flag 7 pass, and only type Z is refused.
TEST(CheckFields, DriverFlagsInOrderAndJobWriterType) {
  struct Case {
    ScriptReader who;
    const char* text;
    ScriptFault fault;
    int line;
  } cases[] = {
      {ScriptReader::Chain, "A~ 1 0 S~ 1 C B~ 2 5 S~ 7 X EOR~", ScriptFault::BadType, 1},
      {ScriptReader::Chain, "A~ 1 0 S~ 1 C B~ 2 5 S~ 7 C EOR~", ScriptFault::BadIndex, 1},
      {ScriptReader::Chain, "A~ 1 5 S~ 7 C EOR~", ScriptFault::BadFormat, 0},
      {ScriptReader::Chain, "A~ 1 1 S~ 7 L EOR~", ScriptFault::BadStopWords, 0},
      {ScriptReader::JobGen, "A~ 2 5 S~ 7 C B~ 1 0 S~ 1 Z EOR~", ScriptFault::BadType, 1},
      {ScriptReader::JobGen, "A~ 2 5 S~ 7 n EOR~", ScriptFault::None, 0},
  };
  for (const Case& c : cases) {
    Table t;
    kit::ScriptResult r = Read(c.text, t.t, kit::ScriptOptionsFor(c.who));
    // Bad values must get through the reading first, as CheckFields needs the filled table and its
    // count.
    ASSERT_EQ(r.fault, ScriptFault::None) << c.text;
    kit::ScriptResult k = kit::CheckFields(c.who, t.t, r.count);
    EXPECT_EQ(k.fault, c.fault) << c.text;
    EXPECT_EQ(k.line, c.line) << c.text;
  }
}

}  // namespace
