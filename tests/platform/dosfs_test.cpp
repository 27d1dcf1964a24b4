// The DOS file layer: drive map, path resolution without regard to case,
// file services, find-first/next wildcards and the text-mode helpers.
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utime.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "platform/dosfs.h"
#include "test_support.h"

using kxtest::ReadFile;
using kxtest::TempDir;
using kxtest::WriteFile;

namespace {

// Maps C: to a fresh folder (and D: to another), entered as the working folder.
class DosFs : public ::testing::Test {
 protected:
  // Each test starts on drive C at its root, with an empty D and one folder, KXFORGE, on C.
  void SetUp() override {
    char buf[4096];
    old_cwd_ = getcwd(buf, sizeof buf) ? buf : "/";
    kxtest::MakeDirs(c_.file("KXFORGE"));
    // The working folder is set before the map because set_drive_map takes the current drive and
    // directory from it.
    ASSERT_EQ(chdir(c_.path().c_str()), 0);
    // The small "d" and the closing "/" are there on purpose: the first test checks that the map
    // accepts both.
    plat::set_drive_map("C=" + c_.path() + ";d=" + d_.path() + "/");
  }
  void TearDown() override {
    // ADD_FAILURE, unlike ASSERT, does not return, so the map below is reset even when the way
    // back fails. Leaving comes first, while the temporary folders still exist.
    if (chdir(old_cwd_.c_str()) != 0) ADD_FAILURE() << "cannot return";
    plat::set_drive_map("");
  }
  TempDir c_, d_;
  std::string old_cwd_;
};

// Drives are numbered from 0 for A, so C is 2, D is 3 and E is 4. get_cwd gives the path without
// drive or leading backslash, which makes a root the empty string.
TEST_F(DosFs, DriveMapAndCurrentDirectoryFollowTheHostFolder) {
  EXPECT_EQ(plat::drive_root(2), c_.path());
  EXPECT_EQ(plat::drive_root(3), d_.path());  // trailing '/' dropped, letter case ignored
  EXPECT_FALSE(plat::drive_exists(0));
  EXPECT_EQ(plat::get_drive(), 2);
  EXPECT_EQ(plat::get_cwd(), "");
  ASSERT_EQ(chdir(c_.file("KXFORGE").c_str()), 0);
  // Mapping again is what picks up the folder entered by the plain chdir above.
  plat::set_drive_map("C=" + c_.path() + ";D=" + d_.path());
  EXPECT_EQ(plat::get_cwd(), "KXFORGE");
  EXPECT_EQ(plat::full_path("X.VJD"), "C:\\KXFORGE\\X.VJD");
  // The longest root that holds the working folder wins.
  plat::set_drive_map("C=" + c_.path() + ";E=" + c_.file("KXFORGE"));
  // Both C and E hold the working folder. E's root is the longer one and is that folder itself, so
  // the directory is empty.
  EXPECT_EQ(plat::get_drive(), 4);
  EXPECT_EQ(plat::get_cwd(), "");
  // Unset, C is the host's root.
  plat::set_drive_map("");
  EXPECT_EQ(plat::drive_root(2), "/");
}

// Works on the text alone: none of the files or folders below C and D named here, except KXFORGE,
// exists. "/" becomes a backslash, the drive letter is raised and the rest keeps its case.
TEST_F(DosFs, FullPathTable) {
  struct Case { const char* in; const char* out; } cases[] = {
      {"A.TXT", "C:\\A.TXT"},
      {"\\KXFORGE\\VJPACKER.EXE", "C:\\KXFORGE\\VJPACKER.EXE"},
      {"d:db/x.vjd", "D:\\db\\x.vjd"},
      {"C:\\A\\..\\..\\..\\B", "C:\\B"},  // ".." stops at the root
      {"..\\.\\X", "C:\\X"},
      {"C:", "C:\\"},
  };
  // In "C:\A\..\..\..\B" the first ".." removes A and the other two find nothing left to remove,
  // which gives C:\B.
  for (const auto& c : cases) EXPECT_EQ(plat::full_path(c.in), c.out) << c.in;
}

TEST_F(DosFs, ResolveMatchesCaseAndPrefersTheExactName) {
  kxtest::MakeDirs(c_.file("Data/Sub"));
  WriteFile(c_.file("Data/Sub/Rec.Tag"), "x");
  std::string host;
  ASSERT_TRUE(plat::resolve("\\DATA\\SUB\\REC.TAG", host));
  EXPECT_EQ(host, c_.file("Data/Sub/Rec.Tag"));
  // Missing components keep the spelling written.
  ASSERT_TRUE(plat::resolve("data\\NEW\\F.TXT", host));
  // "data" takes the host's spelling "Data", while NEW and F.TXT stay as written. resolve still
  // succeeds, since a path about to be created must resolve too.
  EXPECT_EQ(host, c_.file("Data/NEW/F.TXT"));
  // Two names that differ only in case: the exact one first.
  WriteFile(c_.file("ab"), "lower");
  // Needs a host file system that tells case apart; otherwise this would overwrite "ab".
  WriteFile(c_.file("AB"), "upper");
  ASSERT_TRUE(plat::resolve("AB", host));
  EXPECT_EQ(host, c_.file("AB"));
  ASSERT_TRUE(plat::resolve("ab", host));
  EXPECT_EQ(host, c_.file("ab"));
  // ".." stops at the drive's root on the host too.
  ASSERT_TRUE(plat::resolve("..\\..\\DATA\\..\\..\\ab", host));
  EXPECT_EQ(host, c_.file("ab"));
  ASSERT_TRUE(plat::resolve("D:..\\..", host));
  EXPECT_EQ(host, d_.path());
  // An unmapped drive and an empty name are the failures; a missing file is not.
  EXPECT_FALSE(plat::resolve("B:\\X", host));
  EXPECT_FALSE(plat::resolve("", host));
}

TEST_F(DosFs, CreatingUnderAnotherCaseReusesTheFile) {
  WriteFile(c_.file("x.vjd"), "old");
  // On a host that tells case apart, a plain fopen would create a second file, X.VJD, beside
  // x.vjd.
  FILE* f = plat::dos_fopen("X.VJD", "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("new", f);
  std::fclose(f);
  EXPECT_EQ(ReadFile(c_.file("x.vjd")), "new");
  EXPECT_FALSE(kxtest::FileExists(c_.file("X.VJD")));
  // Appending and update modes find it the same way.
  for (const char* mode : {"ab", "a+", "r+b", "w+"}) {
    f = plat::dos_fopen("X.vjD", mode);
    ASSERT_NE(f, nullptr) << mode;
    std::fclose(f);
    // The append and "w+" modes could create a file under the new spelling; "r+b" never creates
    // one, so there the non-null handle is the proof.
    EXPECT_FALSE(kxtest::FileExists(c_.file("X.vjD"))) << mode;
  }
  EXPECT_EQ(plat::dos_fopen("KXFORGE", "rb"), nullptr);  // a folder is no file
  EXPECT_EQ(plat::dos_fopen("NONE.TXT", "rb"), nullptr);
}

TEST_F(DosFs, FileServices) {
  WriteFile(c_.file("a.txt"), "12345");
  EXPECT_TRUE(plat::file_exists("A.TXT"));
  EXPECT_TRUE(plat::dir_exists("kxforge"));
  EXPECT_FALSE(plat::dir_exists("A.TXT"));
  EXPECT_EQ(plat::file_size("A.TXT"), 5);
  // -1 marks a missing file, which keeps it apart from an empty one of size 0.
  EXPECT_EQ(plat::file_size("NONE"), -1);

  WriteFile(c_.file("b.txt"), "b");
  // The host's own rename would replace B.TXT silently; the DOS rule is to refuse.
  EXPECT_FALSE(plat::dos_rename("A.TXT", "B.TXT"));  // the target exists
  // A rename may move a file between folders of one drive; the check further down shows that
  // another drive is refused.
  EXPECT_TRUE(plat::dos_rename("A.TXT", "KXFORGE\\C.TXT"));
  EXPECT_EQ(ReadFile(c_.file("KXFORGE/C.TXT")), "12345");
  EXPECT_FALSE(plat::dos_rename("B.TXT", "D:\\B.TXT"));  // not across drives

  FILE* f = plat::dos_fopen("KXFORGE\\C.TXT", "r+b");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(plat::file_size(f), 5);
  // Cuts "12345" to its first two bytes through the open handle, which needs a mode that can
  // write.
  EXPECT_TRUE(plat::truncate_file(f, 2));
  std::fclose(f);
  EXPECT_EQ(ReadFile(c_.file("KXFORGE/C.TXT")), "12");

  EXPECT_FALSE(plat::dos_remove("KXFORGE"));  // folders are not removed
  EXPECT_TRUE(plat::dos_remove("b.TXT"));
  EXPECT_FALSE(plat::dos_remove("B.TXT"));
  EXPECT_TRUE(plat::dos_mkdir("NEWDIR"));
  // The same folder in another case counts as already there.
  EXPECT_FALSE(plat::dos_mkdir("newdir"));

  // Drive numbers are one higher here than for get_drive and set_drive: A is 1 and C is 3. 0 gives
  // a count as well, although A is not mapped.
  EXPECT_GT(plat::disk_free(0), 0);
  EXPECT_GT(plat::disk_free(3), 0);  // C
  EXPECT_EQ(plat::disk_free(1), -1);  // A is not mapped
}

// Free space is the host's whole count in bytes, not cut to 16 or 32 bits.
TEST_F(DosFs, DiskFreeIsTheFull64BitCount) {
  struct statvfs vs;
  ASSERT_EQ(::statvfs(c_.path().c_str(), &vs), 0);
  // f_bavail counts blocks of f_frsize bytes. Both are widened before the multiplication so that
  // the product is formed in 64 bits.
  int64_t host = static_cast<int64_t>(vs.f_bavail) * static_cast<int64_t>(vs.f_frsize);
  int64_t got = plat::disk_free(3);
  // Others may write to the disk meanwhile: a small difference is allowed.
  EXPECT_LT(got > host ? got - host : host - got, int64_t{64} << 20) << got << " " << host;
  // With 4 GiB or less free, a count cut to 32 bits could not be told from a whole one, so the
  // check runs only above that.
  if (host > (int64_t{1} << 32)) {
    EXPECT_GT(got, int64_t{1} << 32) << "free space cut to 32 bits";
  }
}

// Work files go to the current directory, which may lie on a file system of its own
// below the drive's root (a small /tmp, a USB stick): that one is measured.
TEST_F(DosFs, DiskFreeIsThatOfTheCurrentDirectory) {
  const int64_t kSmall = 1 << 20;
  kxtest::MakeDirs(c_.file("SMALL"));
  {
    kxtest::TestMount small(c_.file("SMALL"), kxtest::TestMount::kSmallDisk, kSmall);
    ASSERT_TRUE(small.ok()) << small.error();
    const int64_t above = plat::disk_free(3);
    ASSERT_GT(above, kSmall) << "the temp folder's own disk is nearly full";
    ASSERT_TRUE(plat::change_dir("C:\\SMALL"));
    EXPECT_LE(plat::disk_free(3), kSmall);
    EXPECT_LE(plat::disk_free(0), kSmall);   // C is the current drive
    ASSERT_TRUE(plat::change_dir("C:\\"));
    EXPECT_GT(plat::disk_free(3), kSmall);
  }
}

TEST_F(DosFs, ChangeDirAndDrive) {
  kxtest::MakeDirs(d_.file("Db"));
  EXPECT_TRUE(plat::change_dir("kxforge"));
  // The directory is reported in the host's spelling, not as "kxforge" was typed.
  EXPECT_EQ(plat::get_cwd(), "KXFORGE");
  EXPECT_FALSE(plat::change_dir("NOPE"));
  EXPECT_TRUE(plat::change_dir("D:\\DB"));  // another drive's directory; the drive stays
  EXPECT_EQ(plat::get_drive(), 2);
  // Each drive keeps its own current directory, so D remembers Db while C is still the current
  // drive.
  EXPECT_EQ(plat::get_cwd(3), "Db");
  // Switching to D also moves the process into D's remembered directory, as the getcwd check below
  // confirms.
  EXPECT_TRUE(plat::set_drive(3));
  EXPECT_EQ(plat::full_path("X"), "D:\\Db\\X");
  char buf[4096];
  ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
  EXPECT_EQ(std::string(buf), d_.file("Db"));  // children start where DOS stands
  EXPECT_FALSE(plat::set_drive(0));
  // A lone backslash means the root of the current drive, which is D by now.
  EXPECT_TRUE(plat::change_dir("\\"));
  EXPECT_EQ(plat::get_cwd(), "");
}

TEST_F(DosFs, StampIsDosPacked) {
  WriteFile(c_.file("s.txt"), "");
  plat::DosStamp s;
  ASSERT_TRUE(plat::file_stamp("S.TXT", s));
  // The date word holds years since 1980 in its top seven bits, then four bits of month and five
  // of day. A file written now must therefore give at least 40.
  EXPECT_GE(s.date >> 9, 2020 - 1980);
  int month = (s.date >> 5) & 15, day = s.date & 31;
  EXPECT_TRUE(month >= 1 && month <= 12 && day >= 1 && day <= 31);
  // The top five bits hold the hour and could go up to 31, so the range is worth checking.
  EXPECT_LT(s.time >> 11, 24);
  EXPECT_FALSE(plat::file_stamp("NONE", s));
}

// Known local times packed bit by bit; DOS dates start in 1980.
TEST_F(DosFs, StampPacksKnownTimes) {
  // Seconds are stored halved and rounded down: 58 and 59 both give 29, and 1 gives 0. For 2023
  // the year field is 43, so the date word is 22016 + 224 + 15 = 22255. A time before 1980 becomes
  // 1 January 1980 at midnight, losing its own hour as well.
  struct Case {
    int year, month, day, hour, minute, second;
    uint16_t date, time;
  } cases[] = {
      {2023, 7, 15, 13, 45, 58, (43 << 9) | (7 << 5) | 15, (13 << 11) | (45 << 5) | 29},
      {1980, 1, 1, 0, 0, 1, (1 << 5) | 1, 0},
      {1999, 12, 31, 23, 59, 59, (19 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29},
      {1975, 6, 1, 12, 0, 0, (1 << 5) | 1, 0},   // before DOS: its first day
  };
  WriteFile(c_.file("k.txt"), "");
  for (const Case& c : cases) {
    struct tm lt = {};
    // struct tm counts years from 1900 and months from 0.
    lt.tm_year = c.year - 1900;
    lt.tm_mon = c.month - 1;
    lt.tm_mday = c.day;
    lt.tm_hour = c.hour;
    lt.tm_min = c.minute;
    lt.tm_sec = c.second;
    // -1 lets mktime work out whether summer time applies; a fixed 0 could shift the July case by
    // an hour in some time zones.
    lt.tm_isdst = -1;
    struct utimbuf ut;
    ut.actime = ut.modtime = std::mktime(&lt);
    // Sets the modification time, which is the one file_stamp is expected to pack.
    ASSERT_EQ(::utime(c_.file("k.txt").c_str(), &ut), 0);
    plat::DosStamp s;
    ASSERT_TRUE(plat::file_stamp("K.TXT", s));
    EXPECT_EQ(s.date, c.date) << c.year;
    EXPECT_EQ(s.time, c.time) << c.year;
  }
}

// Name and extension are matched separately and without regard to case. "?" also matches a missing
// character at the end, so "A?.TXT" takes A.TXT, and "*" fills the rest of its part, so the X in
// "AB*X.T" is never compared.
TEST(DosWildcard, Table) {
  struct Case { const char* pat; const char* name; bool match; } cases[] = {
      {"*.*", "ANY.TXT", true},     {"*.*", "NOEXT", true},
      {"*.TAG", "rec.tag", true},   {"*.TAG", "rec.tagx", false},
      {"*", "NOEXT", true},         {"*", "A.TXT", false},  // no dot: empty extension only
      {"A?.TXT", "A.TXT", true},    {"A?.TXT", "AB.TXT", true},
      {"A?.TXT", "ABC.TXT", false}, {"AB*X.T", "ABCDEF.T", true},  // after '*' nothing counts
      {"X.VJ?", "x.vjd", true},     {"SIZE.TXT", "size.txt", true},
      {"*.*", "..", true},          {"VJ*.ERR", "VJPACKER.ERR", true},
      {"VJ*.ERR", "VJPACKER.ER", false}, {"VJ*.ERR", "XJ.ERR", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(plat::dos_wildcard_match(c.pat, c.name), c.match) << c.pat << " " << c.name;
}

TEST_F(DosFs, FindFirstNextListsMatchesWithAttributes) {
  WriteFile(c_.file("KXFORGE/B.TAG"), "bb");
  WriteFile(c_.file("KXFORGE/a.tag"), "a");
  WriteFile(c_.file("KXFORGE/c.txt"), "");
  // A leading dot is what makes a host file count as hidden.
  WriteFile(c_.file("KXFORGE/.hid.tag"), "");
  kxtest::MakeDirs(c_.file("KXFORGE/SUB.TAG"));
  auto list = [](const std::string& pat, uint8_t attr) {
    std::vector<std::string> out;
    plat::FindData fd;
    // find_first starts the search and fills fd; find_next goes on from the state kept in it, so
    // the same fd must be passed through.
    for (bool ok = plat::find_first(pat, attr, fd); ok; ok = plat::find_next(fd))
      out.push_back(fd.name + (fd.attrib & plat::ATTR_DIRECTORY ? "/" : "") + ":" +
                    std::to_string(fd.size));
    return out;
  };
  // With attribute 0 both the hidden file and the folder SUB.TAG are left out. Names come in byte
  // order, so capital B stands before small a.
  EXPECT_EQ(list("kxforge\\*.TAG", 0), (std::vector<std::string>{"B.TAG:2", "a.tag:1"}));
  // The attribute adds folders to the plain files instead of selecting folders alone; .hid.tag is
  // still missing because hidden was not asked for.
  EXPECT_EQ(list("\\KXFORGE\\*.*", plat::ATTR_DIRECTORY),
            (std::vector<std::string>{"./:0", "../:0", "B.TAG:2", "SUB.TAG/:0", "a.tag:1", "c.txt:0"}));
  EXPECT_EQ(list("KXFORGE\\*.TAG", plat::ATTR_HIDDEN),
            (std::vector<std::string>{".hid.tag:0", "B.TAG:2", "a.tag:1"}));
  EXPECT_EQ(list("*.*", plat::ATTR_DIRECTORY), (std::vector<std::string>{"KXFORGE/:0"}));  // no dots at a root
  // No match and a missing folder look the same to the caller: find_first just fails.
  EXPECT_TRUE(list("KXFORGE\\*.ZZZ", 0).empty());
  EXPECT_TRUE(list("NODIR\\*.*", 0).empty());
}

TEST_F(DosFs, TextModeReadsCrLfAndLfAndStopsAtCtrlZ) {
  // The literal is split after \x1a because the "a" and "f" of "after" are hex digits and would be
  // read as part of the escape. The length is given since this is a byte string with control
  // characters in it.
  WriteFile(c_.file("t.txt"), std::string("one\r\ntwo\nthree\rx\r\n\x1a" "after", 22));
  FILE* f = plat::dos_fopen("T.TXT", "r");
  ASSERT_NE(f, nullptr);
  std::string line;
  std::vector<std::string> lines;
  while (plat::text_getline(f, line)) lines.push_back(line);
  // CR LF and a bare LF both end a line, but a CR without LF is kept as data, as in "three\rx".
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three\rx"}));
  EXPECT_EQ(plat::text_getc(f), EOF);  // Ctrl-Z stays the end on every later read
  char buf[8];
  EXPECT_EQ(plat::text_gets(buf, sizeof buf, f), nullptr);
  std::fclose(f);

  WriteFile(c_.file("g.txt"), "abcdefghij\nk");
  f = plat::dos_fopen("G.TXT", "r");
  // Size 5 leaves room for four characters and the closing zero; the rest of the line waits for
  // the next call.
  ASSERT_NE(plat::text_gets(buf, 5, f), nullptr);
  EXPECT_STREQ(buf, "abcd");
  // "efghij" with its line end and closing zero takes exactly the eight bytes of buf. The line end
  // is stored as a plain \n.
  ASSERT_NE(plat::text_gets(buf, sizeof buf, f), nullptr);
  EXPECT_STREQ(buf, "efghij\n");
  ASSERT_TRUE(plat::text_getline(f, line));  // a last line without a line end
  EXPECT_EQ(line, "k");
  // Only now, with nothing left to read, does the call fail; the unfinished "k" still counted as a
  // line.
  EXPECT_FALSE(plat::text_getline(f, line));
  std::fclose(f);
}

TEST_F(DosFs, TextModeWritesCrLf) {
  FILE* f = plat::dos_fopen("W.TXT", "w");
  ASSERT_NE(f, nullptr);
  // Each \n goes out as CR LF, so these four characters become six bytes and the text_putc below
  // adds two more.
  EXPECT_TRUE(plat::text_puts(f, "a\nb\n"));
  EXPECT_TRUE(plat::text_putc('\n', f));
  std::fclose(f);
  EXPECT_EQ(ReadFile(c_.file("W.TXT")), "a\r\nb\r\n\r\n");
}

}  // namespace
