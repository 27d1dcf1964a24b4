// The term extractor's keys byte for byte (the numeric layout at several
// decimal places, cut words, bytes kept as they are), the numeric set, and the
// stop-word list's reading and lookup.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "build/vjpluck/pluck_keys.h"
#include "test_support.h"

namespace {

// A key of blanks with text placed at a position.
std::string At(std::initializer_list<std::pair<int, std::string>> parts) {
  std::string k(30, ' ');
  for (const auto& p : parts) k.replace(static_cast<size_t>(p.first), p.second.size(), p.second);
  return k;
}

const unsigned char* U(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

TEST(PluckKeys, NumericKeyLayout) {
  struct Case {
    std::string word;
    int d;
    std::string key;
  };
  const Case kCases[] = {
      {"1,234.5", 3, At({{17, "1234"}, {21, ".5"}})},
      {"-42", 3, At({{0, "-"}, {18, "-42"}})},
      {"7.12345", 3, At({{20, "7"}, {21, ".123"}})},
      {"1994-05-03", 3, At({{0, "-"}, {11, "1994-05-03"}})},
      {"1.2.3", 3, At({{18, "1.2"}, {21, ".3"}})},
      {"12.75", 0, At({{22, "12"}})},
      {"12.5", 3, At({{19, "12"}, {21, ".5"}})},
      {".5", 3, At({{21, ".5"}})},
      {"5.", 3, At({{20, "5"}, {21, "."}})},
      {"1,2.3,4", 3, At({{19, "12"}, {21, ".3,4"}})},   // decimals keep their commas
      {"1.5", 12, At({{11, "1"}, {12, ".5"}})},
      {"-0.25", 3, At({{0, "-"}, {19, "-0"}, {21, ".25"}})},
      {std::string(20, '9'), 3, At({{1, std::string(20, '9')}})},   // the widest integer part
      {"", 3, At({})},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.word + "/" + std::to_string(c.d));
    unsigned char key[30];
    ASSERT_TRUE(pluck::MakeNumericKey(U(c.word), c.word.size(), c.d, key));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(key), 30), c.key);
  }
}

TEST(PluckKeys, IntegerPartWiderThanTheKeyGivesNoKey) {
  unsigned char key[30];
  const std::string w21(21, '1');
  EXPECT_FALSE(pluck::MakeNumericKey(U(w21), w21.size(), 3, key));
  const std::string w12 = "123456789012.5";
  EXPECT_FALSE(pluck::MakeNumericKey(U(w12), w12.size(), 12, key));
  const std::string commas = "1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1";   // 20 digits: commas take no room
  EXPECT_TRUE(pluck::MakeNumericKey(U(commas), commas.size(), 3, key));
}

TEST(PluckKeys, WordKeyPadsCutsAndKeepsBytes) {
  struct Case {
    std::string word;
    std::string key;
  };
  const Case kCases[] = {
      {"NEW", "NEW" + std::string(27, ' ')},
      {std::string(35, 'W') + "XYZ", std::string(30, 'W')},
      {std::string("\xFF" "A\0B", 4), std::string("\xFF" "A\0B", 4) + std::string(26, ' ')},
      {"", std::string(30, ' ')},
  };
  for (const Case& c : kCases) {
    unsigned char key[30];
    pluck::MakeWordKey(U(c.word), c.word.size(), key);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(key), 30), c.key);
  }
}

TEST(PluckKeys, UpperCasesOnlyAToZ) {
  for (int c = 0; c < 256; ++c) {
    const unsigned char want = c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : static_cast<unsigned char>(c);
    EXPECT_EQ(pluck::UpperAZ(static_cast<unsigned char>(c)), want) << c;
  }
}

TEST(PluckKeys, NumericSetIsTheBytes2BhTo3EhWithoutColonSemicolonEquals) {
  for (int c = 0; c < 256; ++c) {
    const unsigned char b = static_cast<unsigned char>(c);
    const bool want = std::string("+,-./0123456789<>").find(static_cast<char>(c)) != std::string::npos && c != 0;
    EXPECT_EQ(pluck::InNumericSet(&b, 1), want) << c;
  }
  const std::string mixed = "12.5kg";
  EXPECT_FALSE(pluck::InNumericSet(U(mixed), mixed.size()));
}

pluck::StopWordList Load(const std::string& text) {
  kxtest::TempDir dir;
  kxtest::WriteFile(dir.file("STOPWORD.LST"), text);
  FILE* f = std::fopen(dir.file("STOPWORD.LST").c_str(), "rb");
  pluck::StopWordList list;
  list.Load(f);
  std::fclose(f);
  return list;
}

bool Has(const pluck::StopWordList& l, const std::string& w) { return l.Contains(U(w), w.size()); }

TEST(PluckKeys, StopWordList) {
  const pluck::StopWordList list =
      Load("THE\r\n OF\tAND  TOOLONGWORD A\r\nThe\r\nlower NINECHARS\x1a" "AFTER EOF\r\n");
  EXPECT_EQ(list.size(), 7);  // THE OF AND A The lower NINECHARS; the 11-letter word is passed over
  for (const char* w : {"THE", "OF", "AND", "A", "NINECHARS"}) EXPECT_TRUE(Has(list, w)) << w;
  // Whole words only; lower-case entries never meet an upper-cased first letter;
  // nothing after Ctrl-Z is read; an overlong entry is no prefix of anything.
  for (const char* w : {"TH", "THEM", "AN", "LOWER", "AFTER", "TOOLONGWOR", "TOOLONGWORD"})
    EXPECT_FALSE(Has(list, w)) << w;
  EXPECT_FALSE(Has(list, std::string("THE\0", 4)));
}

TEST(PluckKeys, StopWordListHoldsTheFirst200Words) {
  std::string text;
  for (int i = 0; i < 201; ++i) text += "W" + std::to_string(i) + " ";
  const pluck::StopWordList list = Load(text);
  EXPECT_EQ(list.size(), 200);
  EXPECT_TRUE(Has(list, "W199"));
  EXPECT_FALSE(Has(list, "W200"));
}

// Entries are compared without regard to case once the first letters agree,
// as long as they sort below the word: "The" is found for THE.
TEST(PluckKeys, StopWordLookupIgnoresCaseAfterTheFirstLetter) {
  EXPECT_TRUE(Has(Load("The"), "THE"));
  EXPECT_TRUE(Has(Load("TAX The"), "THE"));
}

}  // namespace
