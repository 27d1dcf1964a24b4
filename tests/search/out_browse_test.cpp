// Output from the hit browser: F8 opens the dialog over the browser's page, and the
// tagged hits of a list that spans both window buffers are written in hit order.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "search/kxl_out.h"
#include "show_fixture.h"

namespace {

using plat::Headless;
using showfix::HitText;

TEST(OutBrowseTest, TaggedHitsOfTheBrowserInHitOrder) {
  Headless screen{false};
  showfix::HitList list;
  FieldData fields[2];
  std::memset(fields, 0, sizeof fields);
  std::snprintf(fields[0].Name, sizeof fields[0].Name, "%-14s", "NUMBER");
  std::snprintf(fields[1].Name, sizeof fields[1].Name, "%-14s", "NOTE");
  for (FieldData& f : fields) {
    f.Type = 'C';
    f.Length = 7;
    f.Selected[0] = kTagMark;
  }
  Fields = fields;
  NumFields = 2;
  NumFormats = 1;
  BFNum = 0;
  std::snprintf(BFHdrs[0], sizeof BFHdrs[0], "  NUMBER");
  for (int i = 0; i < 30; ++i) BFData[0][i] = -1;
  BFData[0][0] = 0;
  BFData[0][1] = 0;
  BFData[0][2] = 10;
  NumSets = 0;
  Mouse = 0;
  list.Numbered(9001);
  list.AllocTags();
  RecTag[2] = kTagMark;
  RecTag[8001] = kTagMark;
  RecTag[9001] = kTagMark;

  // F8; Tagged is preselected; delimited, all fields, no header, to a file; eXit; Esc.
  screen.ext(66).key(13).keys("LANF").key(13).keys("X").key(27);
  EXPECT_EQ(BrowseRecs(), 27);
  EXPECT_EQ(screen.steps_left(), 0u);
  auto line = [](long n) { return "\"" + HitText(n) + "\",\"\"\r\n"; };
  EXPECT_EQ(kxtest::ReadFile(list.root() + "/OUTPUT.LIM"), line(2) + line(8001) + line(9001));
  Fields = nullptr;
  NumFields = 0;
}

}  // namespace
