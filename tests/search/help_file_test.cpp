// The program's own help file as the build makes it from search/help: every topic
// of the help menu opens in the viewer and shows its text from the first line to
// the last, and kxlocate started with a wrong command line shows the usage text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/dosfs.h"
#include "platform/headless.h"
#include "search/kxlocate.h"
#include "test_support.h"

namespace {

using plat::Headless;

constexpr int kTopics = 10;   // 0 the usage text, 1 to 9 the program's screens
enum : int { kEnd = 79 };

// The lines of a help text as the viewer splits them (CR LF or LF, Ctrl-Z ends).
std::vector<std::string> TopicLines(int topic) {
  std::string text = kxtest::ReadFile(std::string(KX_SOURCE_DIR) + "/search/help/KXL" + std::to_string(topic) + ".TXT");
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\x1a') break;
    if (c == '\r') continue;
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string Padded(const std::string& s, size_t n) { return (s + std::string(n, ' ')).substr(0, n); }

// Each text fits the viewer: between the frame and the scroll bar (columns 2 to
// 77), within its 512 lines, plain characters only (no highlight counts, no tabs).
TEST(HelpFile, EveryTopicTextFitsTheViewer) {
  for (int t = 0; t < kTopics; ++t) {
    SCOPED_TRACE("topic " + std::to_string(t));
    std::vector<std::string> lines = TopicLines(t);
    ASSERT_FALSE(lines.empty());
    EXPECT_LE(lines.size(), 512u);
    for (const std::string& l : lines) {
      EXPECT_LE(l.size(), 76u) << l;
      for (unsigned char c : l) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << l;
    }
  }
}

TEST(HelpFile, EveryTopicOpensFromItsFirstLineToItsLast) {
  plat::set_drive_map("C=/");
  std::string host = std::string(KX_BIN_DIR) + "/KXLOCATE.HLP";
  ASSERT_TRUE(kxtest::FileExists(host)) << "the build makes " << host;
  std::strcpy(KXHelp, ("C:" + host).c_str());
  Mouse = 0;
  for (int t = 0; t < kTopics; ++t) {
    SCOPED_TRACE("topic " + std::to_string(t));
    std::vector<std::string> lines = TopicLines(t);
    const int page = t > 0 ? 1 : 0;
    {
      Headless h(false);
      h.key(27);
      HelpScreens(t, -1);   // the program topic at once, without the help menu
      EXPECT_EQ(h.steps_left(), 0u);
      for (int r = 0; r < 20 && r < static_cast<int>(lines.size()); ++r)
        EXPECT_EQ(Headless::text(page, 4 + r, 2, 76), Padded(lines[r], 76)) << "row " << 4 + r;
    }
    if (lines.size() > 20) {
      Headless h(false);
      h.ext(kEnd).key(27);
      HelpScreens(t, -1);
      EXPECT_EQ(Headless::text(page, 23, 2, 76), Padded(lines.back(), 76));
    }
  }
  plat::set_drive_map("");
}

// kxlocate with no arguments shows the usage text (topic 0) from the help file
// beside it, on page 0, as the screen it leaves.
TEST(HelpFile, UsageScreenShowsTheUsageText) {
  kxtest::TempDir dir;
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"DB"}}) {
    SCOPED_TRACE(args.size());
    kxtest::RunResult r = kxtest::Run("kxlocate", args, dir.path(), {{"KX_DRIVES", "C=/"}}, "\x1b");
    EXPECT_EQ(r.out.find("NO HELP FILE"), std::string::npos) << r.out;
    for (const std::string& l : TopicLines(0)) {
      if (l.empty()) continue;
      if (r.out.find(l.substr(0, 40)) != std::string::npos) continue;
      ADD_FAILURE() << "missing: " << l << "\n" << r.out;
      break;
    }
  }
}

}  // namespace
