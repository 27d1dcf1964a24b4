// The package-list converter: installed packages only, the description split into
// summary and lines, text safe for tagged text and the text screen.
#include <gtest/gtest.h>

#include <string>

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

TEST(DpkgtagTest, InstalledPackagesBecomeRecords) {
  TempDir dir;
  // The first package covers the text rules. Braces mark tags in the output, so those in the text
  // become parentheses. Accented letters become code page 437 bytes and the snowman, which has
  // none, a question mark. The tab becomes a space, a lone dot an empty line, and the one at the
  // end is dropped. Continuation lines lose one leading space.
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
  // Fields come in the converter's own order, not that of the input, and Depends is left out. The
  // bare package gets no empty tags.
  EXPECT_EQ(ReadFile(dir.file("OUT.TAG")),
            "{PACKAGE}alpha\r\n"
            "{SECTION}libs\r\n"
            "{MAINTAINER}J\x82r\x93me (Team) <j@example.org>\r\n"
            "{VERSION}1.2-3\r\n"
            "{SIZE}120\r\n"
            "{SUMMARY}first (line)\r\n"
            "{DETAILS}Second line of text.\r\n"
            "\r\n"
            " indented ? line\r\n"
            "{EOR}\r\n"
            "{PACKAGE}bare\r\n"
            "{EOR}\r\n");
}

TEST(DpkgtagTest, NothingToConvertIsAFailure) {
  TempDir dir;
  EXPECT_EQ(Convert(dir).exit_code, 1);  // no status file
  // The file can be read this time, but its one package is not installed.
  WriteFile(dir.file("status"), "Package: gone\nStatus: deinstall ok config-files\n");
  EXPECT_EQ(Convert(dir).exit_code, 1);
}

}  // namespace
