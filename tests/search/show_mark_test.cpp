// Term highlighting: which occurrences HiliteRecord marks (word ends, case, the
// paragraph mark, sets on other fields, two sets with one term), that unmarking
// gives the record back byte for byte, and the cells WriteStringHilite writes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "show_fixture.h"

namespace {

using showfix::Encode;
using showfix::FieldText;
using showfix::Fld;

void SetTerm(int j, const char* term, int field) {
  std::memset(&SearchSet[j], 0, sizeof SearchSet[j]);
  std::strncpy(SearchSet[j].Term1, term, sizeof SearchSet[j].Term1 - 1);
  SearchSet[j].DataFieldNum = static_cast<int16_t>(field);
}

struct Marked {
  std::vector<unsigned char> bytes;
  unsigned char* rec() { return bytes.data(); }
};

Marked Record(const std::vector<Fld>& fields) {
  std::string s = Encode(fields);
  Marked m;
  m.bytes.assign(s.begin(), s.end());
  m.bytes.resize(m.bytes.size() + 10, 0);
  return m;
}

std::string Codes(const std::string& text) {
  std::string out;
  for (unsigned char c : text) out += c >= 1 && c <= 31 ? static_cast<char>('0' + c) : '.';
  return out;
}

TEST(HiliteRecord, MarksWholeWordsOnly) {
  struct Case {
    const char* term;
    std::string field;
    std::string codes;   // '.' unmarked, '0' + code for a code byte
  };
  const std::vector<Case> cases = {
      {"ICE", "Ice, nice. ICE", "2..........2.."},
      {"  ice  ", "Ice, nice. ICE", "2..........2.."},
      {"ice", "ice", "1.."},                                 // the field's end ends the word
      {"ice", std::string("Ice\xff", 4), "...."},            // paragraph mark is no word end
      {"ice", std::string("ice\0x", 5), "....."},            // nor is a NUL
      {"ice", "ices ice-cream dice", ".....1............."},
      {"ice", "icE ICE.", "1...2..."},
      {"ice", "ic", ".."},                                   // field shorter than the term
      {"7up", "7up 7UP", "2...2.."},                         // a digit is "any other byte"
      {"ice", "\x82ice", ".1.."},                            // a byte above 127 is no letter before it
  };
  NumSets = 1;
  for (const auto& c : cases) {
    SetTerm(0, c.term, 0);
    Marked m = Record({{0, c.field}});
    HiliteRecord(m.rec(), 1);
    std::string got = FieldText(m.rec(), 0);
    EXPECT_EQ(Codes(got), c.codes) << c.term << " in " << c.field;
    HiliteRecord(m.rec(), 0);
    EXPECT_EQ(FieldText(m.rec(), 0), c.field) << "unmarked " << c.term;
  }
}

TEST(HiliteRecord, SetsFieldsAndTypes) {
  NumSets = 3;
  SetTerm(0, "ICE", 3);
  SetTerm(1, "ICE", 3);     // the same term: only set 0's codes appear
  SetTerm(2, "snow", 1);
  Marked m = Record({{1, "ice snow"}, {3, "snow ice"}, {5, "Snow Ice"}});
  const std::vector<unsigned char> plain = m.bytes;

  HiliteRecord(m.rec(), 2);   // each set only in its own field
  EXPECT_EQ(Codes(FieldText(m.rec(), 1)), "....5...");
  EXPECT_EQ(Codes(FieldText(m.rec(), 3)), ".....1..");
  EXPECT_EQ(Codes(FieldText(m.rec(), 5)), "........");
  HiliteRecord(m.rec(), 0);
  EXPECT_EQ(m.bytes, plain);

  HiliteRecord(m.rec(), 1);   // all sets everywhere
  EXPECT_EQ(Codes(FieldText(m.rec(), 1)), "1...5...");
  EXPECT_EQ(Codes(FieldText(m.rec(), 3)), "5....1..");
  EXPECT_EQ(Codes(FieldText(m.rec(), 5)), "6....2..");
  EXPECT_EQ(HiliteChar[1], 'i');
  EXPECT_EQ(HiliteChar[2], 'I');
  EXPECT_EQ(HiliteLen[0], 3);
  EXPECT_EQ(HiliteLen[2], 4);
  // Marking again over the marks changes nothing: a code is no letter.
  std::vector<unsigned char> marked = m.bytes;
  HiliteRecord(m.rec(), 1);
  EXPECT_EQ(m.bytes, marked);
  HiliteRecord(m.rec(), 7);   // an unknown type does nothing
  EXPECT_EQ(m.bytes, marked);
  HiliteRecord(m.rec(), 0);
  EXPECT_EQ(m.bytes, plain);
}

TEST(WriteStringHilite, CellsAndAttributes) {
  plat::Headless screen(false);
  NumSets = 1;
  SetTerm(0, "ice", 0);
  Marked m = Record({{0, "Ice, nice. ICE"}});
  HiliteRecord(m.rec(), 1);
  std::string text = FieldText(m.rec(), 0);
  WriteStringHilite(7, 3, 78, 0x17, 0x1E, reinterpret_cast<const unsigned char*>(text.c_str()));
  EXPECT_EQ(plat::Headless::text(0, 7, 3, 15), "Ice, nice. ICE ");
  EXPECT_EQ(plat::Headless::attrs(0, 7, 3, 14),
            std::string("\x1e\x1e\x1e\x17\x17\x17\x17\x17\x17\x17\x17\x1e\x1e\x1e"));

  // Plain text: unchanged in attrib, at most count characters, stopping at a NUL.
  WriteStringHilite(8, 0, 5, 0x70, 0x1E, reinterpret_cast<const unsigned char*>("abcdefg"));
  EXPECT_EQ(plat::Headless::text(0, 8, 0, 6), "abcde ");
  EXPECT_EQ(plat::Headless::attrs(0, 8, 0, 6), std::string("\x70\x70\x70\x70\x70\x07"));
  WriteStringHilite(9, 0, 78, 0x70, 0x1E, reinterpret_cast<const unsigned char*>("ab\0cd"));
  EXPECT_EQ(plat::Headless::text(0, 9, 0, 4), "ab  ");
  // A code met inside a run keeps the text in hilite after that inner run.
  HiliteLen[0] = 4;
  HiliteChar[1] = 'x';
  const unsigned char nested[] = {1, 'a', 1, 'b', 'c', 'd', 'e', 'f', 0};
  WriteStringHilite(10, 0, 78, 0x07, 0x4F, nested);
  EXPECT_EQ(plat::Headless::text(0, 10, 0, 8), "xaxbcdef");
  EXPECT_EQ(plat::Headless::attrs(0, 10, 0, 8), std::string(8, '\x4f'));
}

}  // namespace
