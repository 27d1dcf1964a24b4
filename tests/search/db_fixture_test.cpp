// The database fixture itself: the kit builds the records given, the postings name
// them, and the drive map lets the program's own file layer reach the files.
#include <gtest/gtest.h>

#include <algorithm>

#include "db_fixture.h"
#include "platform/dosfs.h"

namespace {

TEST(DbFixtureTest, BuildsTheRecordsAndFindsTheirPostings) {
  kxfix::TestDb db;
  ASSERT_TRUE(db.Build({"{TITLE}Heron at dawn\n{YEAR}1990\n{NOTES}grey heron heron\n",
                        "{TITLE}Otter tracks\n{YEAR}1991\n{NOTES}no heron today\n"}))
      << db.log();
  const std::vector<int32_t> offs = db.RecordOffsets();
  ASSERT_EQ(offs.size(), 2u);
  EXPECT_EQ(offs[0], 0);

  const int notes = db.index_of("NOTES");
  ASSERT_EQ(notes, 2);
  kxfix::TermRange heron = db.Find(notes, "heron");
  EXPECT_EQ(heron.count, 3);
  EXPECT_EQ(db.Find(notes, "otter").count, 0);
  EXPECT_EQ(db.Find(db.index_of("TITLE"), "OTTER").count, 1);
  EXPECT_EQ(db.Find(db.index_of("YEAR"), "1991").count, 1);

  // The postings of "heron" in LV1 name record 0 twice and record 1 once.
  FILE* f = plat::dos_fopen(kxfix::TestDb::dos_lv(1), "rb");
  ASSERT_NE(f, nullptr);
  std::fseek(f, heron.lv1_addr, SEEK_SET);
  std::vector<int32_t> recs;
  for (int i = 0; i < heron.count; ++i) {
    unsigned char b[8];
    ASSERT_EQ(std::fread(b, 1, 8, f), 8u);
    recs.push_back(static_cast<int32_t>(b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24));
  }
  std::fclose(f);
  std::sort(recs.begin(), recs.end());
  EXPECT_EQ(recs, (std::vector<int32_t>{offs[0], offs[0], offs[1]}));
  EXPECT_TRUE(plat::file_exists(kxfix::TestDb::dos_cfg()));
  EXPECT_EQ(plat::get_cwd(), "KXFORGE");
}

}  // namespace
