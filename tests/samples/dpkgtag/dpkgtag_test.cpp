// The package-list converter: installed packages only, the description split into
// summary, paragraphs and verbatim lines, text safe for tagged text and the text
// screen; and what the demo's script makes of it when the packer reads it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "build/common/le.h"
#include "test_support.h"

namespace {

using kxtest::ReadFile;
using kxtest::RunResult;
using kxtest::TempDir;
using kxtest::WriteFile;

// Drive C is mapped to the temporary directory, so the DOS paths given to the program name files
// the tests reach through dir.
RunResult Convert(const TempDir& dir) {
  return kxtest::Run("dpkgtag", {"C:\\status", "C:\\OUT.TAG"}, dir.path(), {{"KX_DRIVES", "C=" + dir.path()}});
}

std::string Package(const std::string& name, const std::string& description) {
  return "Package: " + name + "\nStatus: install ok installed\nDescription: " + description + "\n";
}

TEST(DpkgtagTest, InstalledPackagesBecomeRecords) {
  TempDir dir;
  WriteFile(dir.file("status"),
            "Package: alpha\n"
            "Status: install ok installed\n"
            "Section: libs\n"
            "Installed-Size: 120\n"
            "Maintainer: J\xc3\xa9r\xc3\xb4me {Team} <j@example.org>\n"
            "Depends: beta (>= 1.0)\n"
            "Version: 1.2-3\n"
            "Description: first {line}\n"
            " Second line\tof text.\n"
            " .\n"
            "  indented \xe2\x98\x83 line\n"
            " .\n"
            "\n"
            "Package: gone\n"
            "Status: deinstall ok config-files\n"
            "Version: 9\n"
            "Description: not installed\n"
            "\n"
            "Package: bare\n"
            "Status: install ok installed\n");
  RunResult r = Convert(dir);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "2 package records\n");
  EXPECT_EQ(ReadFile(dir.file("OUT.TAG")),
            "{PACKAGE}alpha\r\n"
            "{SECTION}libs\r\n"
            "{MAINTAINER}J\x82r\x93me (Team) <j@example.org>\r\n"
            "{VERSION}1.2-3\r\n"
            "{SIZE}120\r\n"
            "{SUMMARY}first (line)\r\n"
            "{DETAILS}Second line of text.\r\n"
            "{VERBATIM} indented ? line\r\n"
            "{EOR}\r\n"
            "{PACKAGE}bare\r\n"
            "{EOR}\r\n");
}

// Paragraphs become entries of DETAILS, each run of verbatim lines one entry of
// VERBATIM with its indent, in the order of the description.
TEST(DpkgtagTest, ParagraphsAndVerbatimLinesKeepTheirForm) {
  struct Case {
    const char* what;
    std::string body;      // the continuation lines of the description
    std::string details;   // what follows {SUMMARY}s\r\n up to {EOR}
  };
  const std::vector<Case> cases = {
      {"a paragraph over several lines stays one entry",
       " one\n two  \n three\n", "{DETAILS}one\r\ntwo\r\nthree\r\n"},
      {"a break starts the next paragraph",
       " one\n .\n two\n .\n", "{DETAILS}one\r\n{DETAILS}two\r\n"},
      {"verbatim lines between paragraphs, even without breaks",
       " Features:\n  * fast  \n    - nested\n  * small\n More text.\n",
       "{DETAILS}Features:\r\n{VERBATIM} * fast\r\n   - nested\r\n * small\r\n{DETAILS}More text.\r\n"},
      {"a break between verbatim runs",
       "  a\n .\n  b\n", "{VERBATIM} a\r\n{VERBATIM} b\r\n"},
      {"breaks alone give nothing", " .\n .\n", ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFile(dir.file("status"), Package("p", "s\n" + c.body));
    RunResult r = Convert(dir);
    ASSERT_EQ(r.exit_code, 0) << c.what << ": " << r.err;
    EXPECT_EQ(ReadFile(dir.file("OUT.TAG")), "{PACKAGE}p\r\n{SUMMARY}s\r\n" + c.details + "{EOR}\r\n") << c.what;
  }
}

TEST(DpkgtagTest, LongDescriptionsAreCut) {
  TempDir dir;
  std::string body;
  for (int i = 0; i < 60; ++i) body += " line " + std::to_string(i) + "\n";
  WriteFile(dir.file("status"), Package("p", "s\n" + body));
  ASSERT_EQ(Convert(dir).exit_code, 0);
  const std::string tag = ReadFile(dir.file("OUT.TAG"));
  EXPECT_NE(tag.find("line 39\r\n"), std::string::npos);
  EXPECT_EQ(tag.find("line 40\r\n"), std::string::npos);
}

TEST(DpkgtagTest, NothingToConvertIsAFailure) {
  TempDir dir;
  EXPECT_EQ(Convert(dir).exit_code, 1);  // no status file
  // The file can be read this time, but its one package is not installed.
  WriteFile(dir.file("status"), "Package: gone\nStatus: deinstall ok config-files\n");
  EXPECT_EQ(Convert(dir).exit_code, 1);
}

// The demo's script packs DETAILS as wrapped text (lines joined by one blank, no
// line separator) and VERBATIM as formatted lines (a NUL between lines), which is
// what lets the full-record view wrap the one and keep the other as written.
TEST(DpkgtagTest, TheDemoScriptWrapsParagraphsAndKeepsVerbatimLines) {
  TempDir dir;
  WriteFile(dir.file("status"), Package("p", "s\n one\n two\n .\n  * a\n  * b\n .\n three\n"));
  ASSERT_EQ(Convert(dir).exit_code, 0);
  WriteFile(dir.file("PKGS.INF"), "OUT.TAG\r\n");
  WriteFile(dir.file("PKGS.SCR"), ReadFile(std::string(KX_SOURCE_DIR) + "/samples/dpkgtag/PKGS.SCR"));
  RunResult r = kxtest::Run("vjpacker", {"PKGS.INF", "PKGS", "PKGS.SCR"}, dir.path(), {{"KX_DRIVES", "C=" + dir.path()}});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const std::string vjd = ReadFile(dir.file("PKGS.VJD"));
  ASSERT_GE(vjd.size(), 2u);
  const auto* b = reinterpret_cast<const unsigned char*>(vjd.data());
  const int n = kit::get16(b);
  std::vector<std::pair<int, std::string>> entries;
  size_t data = 2 + 4 * static_cast<size_t>(n);
  for (int i = 0; i < n; ++i) {
    const int num = kit::get16(b + 2 + 4 * i), len = kit::get16(b + 4 + 4 * i);
    entries.emplace_back(num, vjd.substr(data, static_cast<size_t>(len)));
    data += static_cast<size_t>(len);
  }
  const std::vector<std::pair<int, std::string>> want = {
      {0, "p"}, {5, "s"}, {6, "one two"}, {7, std::string(" * a\0 * b", 9)}, {6, "three"}};
  EXPECT_EQ(entries, want);
}

}  // namespace
