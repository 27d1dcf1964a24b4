// GRAPHLIB over the VGA stand-in: board identification per pretended adapter, the
// modes and requests, pixels and lines read back through the library and through
// the stand-in's memory in each family, bank switching, clipping and palettes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/vga.h"
#include "search/graphlib.h"

namespace {

using plat::VgaAdapter;
using Point = std::pair<int, int>;

// Each test starts as a plain VGA that has already been identified. A test that wants another chip
// selects it before setting a mode, because the board number found by the identification decides
// how SetVideoMode serves a resolution request.
class GraphLib : public ::testing::Test {
 protected:
  void SetUp() override { Use(VgaAdapter::kVga); }
  // The adapter has to be selected before GetVideoBoardID() runs, since the identification looks
  // at the adapter then in place. Tests that check the board number itself, or patch the ROM
  // first, call the two steps separately.
  static void Use(VgaAdapter a, int kb = 0) {
    plat::vga_select(a, kb);
    GetVideoBoardID();
  }
  // Returns the height of the mode, or -1 when the request fails, and leaves the geometry in info_
  // for the test to check.
  int16_t Set(uint16_t mode) { return SetVideoMode(mode, info_); }
  // Non-zero pixels of the current mode, row by row.
  static std::vector<Point> Lit() {
    // Points are (row, column) and come out in row order, so the result compares directly with a
    // list written in that order. A pixel drawn in colour 0 cannot be seen here, so tests draw in
    // non-zero colours.
    std::vector<Point> lit;
    for (int r = 0; r < plat::vga_height(); ++r)
      for (int c = 0; c < plat::vga_width(); ++c)
        if (plat::vga_pixel(r, c)) lit.push_back({r, c});
    return lit;
  }
  // Height, width and number of colours, in that order, as SetVideoMode fills them in. A failed
  // request gives -1, 0, 0.
  int16_t info_[3] = {};
};

// ---- Board identification ----------------------------------------------------------------

TEST_F(GraphLib, EachPretendedAdapterGivesItsBoardNumber) {
  struct Case {
    VgaAdapter adapter;
    uint8_t board;
    // True where the identification must leave 03h as the last value written to port 3BFh and A0h
    // as the last to 3D8h. Both Tseng chips share one board number, so this flag is what tells the
    // two rows apart.
    bool et4000_key;
  };
  const Case cases[] = {
      {VgaAdapter::kEga, kBoardNone, false},         {VgaAdapter::kVga, kBoardVga, false},
      {VgaAdapter::kParadise, kBoardParadise, false}, {VgaAdapter::kWesternDigital, kBoardParadise, false},
      {VgaAdapter::kAti, kBoardAti, false},           {VgaAdapter::kEt3000, kBoardTseng, false},
      {VgaAdapter::kEt4000, kBoardTseng, true},       {VgaAdapter::kTrident, kBoardTrident, false},
      {VgaAdapter::kEverex, kBoardEverex, false},
  };
  for (const Case& c : cases) {
    plat::vga_select(c.adapter);
    SCOPED_TRACE(static_cast<int>(c.adapter));
    EXPECT_EQ(GetVideoBoardID(), c.board);
    // The Trident row comes straight after the ET4000 row and expects false, so the key values
    // must not still stand as the last writes from the previous pass.
    EXPECT_EQ(plat::vga_last_out(0x3BF) == 0x03 && plat::vga_last_out(0x3D8) == 0xA0, c.et4000_key);
  }
}

TEST_F(GraphLib, SignaturesAreSearchedInTableOrderInTheFirst256Bytes) {
  struct Case {
    int at;
    const char* text;
    uint8_t board;
  };
  // Where two names occur, the rows fix the order: PARADISE before VGA, EVEREX before TRIDENT, STB
  // before VGA. The last two rows fix the range: "VGA" at 253 fills bytes 253 to 255 and is found,
  // at 256 it lies just outside and is not.
  const Case cases[] = {
      {0x10, "VGA BIOS PARADISE", kBoardParadise},  // "VGA" stands first, the table decides
      {0x10, "TRIDENT EVEREX", kBoardEverex},
      {0x10, "Orchid Designer", kBoardTseng},
      {0x10, "STB VGA", kBoardTseng},
      {0x10, "WESTERN", kBoardParadise},
      {0x10, "paradise vga", kBoardNone},          // case-sensitive
      {0x10, "paradise VGA", kBoardVga},
      {253, "VGA", kBoardVga},
      {256, "VGA", kBoardNone},
  };
  for (const Case& c : cases) {
    plat::vga_select(VgaAdapter::kVga);
    uint8_t* rom = plat::vga_rom_image();
    // The signature area is wiped first, so that the text under test is the only one that can
    // match. The 512 bytes also cover the row that places its text at 256.
    std::memset(rom, 0, 512);
    std::memcpy(rom + c.at, c.text, std::strlen(c.text));
    EXPECT_EQ(GetVideoBoardID(), c.board) << c.text << " at " << c.at;
  }
}

TEST_F(GraphLib, TsengProbePutsBackWhatItTried) {
  for (VgaAdapter a : {VgaAdapter::kEt3000, VgaAdapter::kEt4000}) {
    plat::vga_select(a);
    // CRTC register 33h and port 3CDh get non-zero values before the probe, so a probe that leaves
    // its own test pattern or a zero behind shows up below.
    plat::vga_outb(0x3D4, 0x33);
    plat::vga_outb(0x3D5, 0x07);
    plat::vga_outb(0x3CD, 0x23);
    ASSERT_EQ(GetVideoBoardID(), kBoardTseng);
    EXPECT_EQ(plat::vga_inb(0x3CD), 0x23);
    if (a == VgaAdapter::kEt4000) {
      EXPECT_EQ(plat::vga_reg(plat::VgaBlock::kCrtc, 0x33), 0x07);
    }
  }
}

// The chip type shows in the read-bank value: bank 1 is 48h on an ET3000, 10h on an ET4000.
TEST_F(GraphLib, TsengChipTypeChoosesTheReadBankLayout) {
  // The bank number sits at a different place in the byte: 48h is 40h plus 1 shifted left by
  // three, 10h is 1 shifted left by four.
  const std::pair<VgaAdapter, uint8_t> cases[] = {{VgaAdapter::kEt3000, 0x48}, {VgaAdapter::kEt4000, 0x10}};
  for (const auto& [adapter, segment] : cases) {
    Use(adapter);
    ASSERT_EQ(Set(480), 480);
    // Offset 102 * 640 + 300 = 65580 is 44 bytes past the first 64 KB, so both the write and the
    // read need bank 1.
    WritePixel(102, 300, 77);
    uint8_t px[2] = {};
    ReadPixel(102, 300, px);
    // ReadPixel made the latest access, so the last value sent to 3CDh is the one that selected
    // the read bank.
    EXPECT_EQ(plat::vga_last_out(0x3CD), segment);
    EXPECT_EQ(px[0], 77);
  }
}

// ---- Modes -----------------------------------------------------------------------------------

TEST_F(GraphLib, BiosModesReportTheirGeometry) {
  struct Case {
    uint16_t mode;
    int16_t height, width, colours;
  };
  // The height returned follows from the mode number asked for, not from what the adapter then
  // does: ModesWithoutRoutinesDrawNothing gets 600 for 29h while the adapter stays in 12h. The
  // last two rows are numbers that are refused.
  const Case cases[] = {
      {0x10, 350, 640, 16},  {0x12, 480, 640, 16},  {0x13, 200, 320, 256}, {0x2F, 512, 720, 256},
      {0x38, 768, 1024, 256}, {0x5F, 480, 640, 256}, {0x07, -1, 0, 0},      {200, -1, 0, 0},
  };
  for (const Case& c : cases) {
    // The 99s make sure that a refused mode really writes -1, 0, 0 and does not just leave the
    // array as it was.
    info_[0] = info_[1] = info_[2] = 99;
    EXPECT_EQ(Set(c.mode), c.height) << c.mode;
    EXPECT_EQ(info_[0], c.height);
    EXPECT_EQ(info_[1], c.width);
    EXPECT_EQ(info_[2], c.colours);
  }
  ASSERT_EQ(Set(0x12), 480);
  EXPECT_EQ(plat::vga_mode(), 0x12);
  info_[0] = info_[1] = info_[2] = 99;
  // Mode 0 is the way back to text: it returns 0, puts the adapter in mode 3 and, unlike a refused
  // mode, does not touch the info array.
  EXPECT_EQ(SetVideoMode(0, info_), 0);
  EXPECT_EQ(plat::vga_mode(), 3);
  EXPECT_EQ(info_[0], 99);
  EXPECT_EQ(info_[2], 99);
}

TEST_F(GraphLib, ResolutionRequestsAreServedByTheBoard) {
  struct Case {
    VgaAdapter adapter;
    // Video memory in KB, given only in the Paradise and Western Digital rows. There it changes
    // the result: request 480 gets mode 5Fh with 512 KB but 5Eh, with 400 lines, with 256 KB.
    int kb;
    uint16_t request;
    int16_t height, width, colours;
    int bios_mode;
  };
  // The height served can differ from the request: ATI answers 350 with 480 lines and Everex
  // answers 1000 with 480. BIOS numbers mean nothing without the board: 5Eh is 640x400 on Paradise
  // but 800x600 on Trident. Rows that fail leave the adapter in mode 3.
  const Case cases[] = {
      {VgaAdapter::kParadise, 512, 480, 480, 640, 256, 0x5F},
      {VgaAdapter::kParadise, 256, 480, 400, 640, 256, 0x5E},  // memory report under 5
      {VgaAdapter::kParadise, 512, 600, 600, 800, 16, 0x58},
      {VgaAdapter::kParadise, 256, 600, 400, 640, 256, 0x5E},
      {VgaAdapter::kWesternDigital, 512, 768, 400, 640, 256, 0x5E},
      {VgaAdapter::kAti, 0, 350, 480, 640, 256, 0x62},
      {VgaAdapter::kEt4000, 0, 768, 768, 1024, 256, 0x38},
      {VgaAdapter::kEt4000, 0, 600, 600, 800, 256, 0x30},
      {VgaAdapter::kEt3000, 0, 480, 480, 640, 256, 0x2E},
      {VgaAdapter::kEt4000, 0, 400, -1, 0, 0, 3},  // 5Eh is tried and is no Tseng mode
      {VgaAdapter::kTrident, 0, 768, 768, 1024, 256, 0x62},
      {VgaAdapter::kTrident, 0, 600, 600, 800, 256, 0x5E},
      {VgaAdapter::kTrident, 0, 350, 480, 640, 256, 0x5D},
      {VgaAdapter::kEverex, 0, 1000, 480, 640, 256, 0x30},
      {VgaAdapter::kVga, 0, 480, -1, 0, 0, 3},
      {VgaAdapter::kEga, 0, 480, -1, 0, 0, 3},
  };
  for (const Case& c : cases) {
    Use(c.adapter, c.kb);
    SCOPED_TRACE(std::to_string(static_cast<int>(c.adapter)) + " request " + std::to_string(c.request));
    EXPECT_EQ(Set(c.request), c.height);
    EXPECT_EQ(info_[0], c.height);
    EXPECT_EQ(info_[1], c.width);
    EXPECT_EQ(info_[2], c.colours);
    EXPECT_EQ(plat::vga_mode(), c.bios_mode);
  }
}

// A Paradise signature on a chip without the Paradise modes: the BIOS keeps its mode,
// which does not read back as the one set, and the request fails.
TEST_F(GraphLib, ParadiseRequestFailsWhenTheModeDoesNotReadBack) {
  // Use() would identify the board before the signature is in the ROM, so the steps are done
  // singly: select, patch, identify.
  plat::vga_select(VgaAdapter::kVga);
  std::memcpy(plat::vga_rom_image() + 0x20, "PARADISE", 8);
  ASSERT_EQ(GetVideoBoardID(), kBoardParadise);
  EXPECT_EQ(Set(480), -1);
  EXPECT_EQ(plat::vga_mode(), 3);
}

// ---- 16-colour planar modes -------------------------------------------------------------------

TEST_F(GraphLib, PlanarPixelsLandInTheirBitOfEachPlaneAndKeepTheirNeighbours) {
  for (uint16_t mode : {0x12, 0x10}) {
    ASSERT_GT(Set(mode), 0);
    // The two modes differ in height, 480 against 350 lines, but share the row length of 80 bytes,
    // so the byte offsets below hold for both.
    const int last_row = info_[0] - 1;
    // Row 0 columns 8-15 share one byte: each gets its own colour.
    for (int c = 8; c < 16; ++c) WritePixel(0, static_cast<int16_t>(c), static_cast<uint8_t>(c));
    WritePixel(static_cast<int16_t>(last_row), 639, 13);
    WritePixel(10, 13, 0x0A);
    for (int c = 8; c < 16; ++c) {
      uint8_t px[2] = {0xEE, 0xEE};
      ReadPixel(0, static_cast<int16_t>(c), px);
      EXPECT_EQ(px[0], c);
      EXPECT_EQ(plat::vga_pixel(0, c), c);
    }
    EXPECT_EQ(plat::vga_pixel(last_row, 639), 13);
    // Colour 1010b at (10, 13): bit 04h of byte 801 in planes 1 and 3 only.
    const uint32_t at = 10 * 80 + 1;
    // Column 13 is in byte 13 / 8 = 1 of its row, at bit 80h >> (13 % 8) = 04h.
    EXPECT_EQ(plat::vga_plane(0, at), 0x00);
    EXPECT_EQ(plat::vga_plane(1, at), 0x04);
    EXPECT_EQ(plat::vga_plane(2, at), 0x00);
    EXPECT_EQ(plat::vga_plane(3, at), 0x04);
    // Eight pixels in row 0, one in the last row and the one at (10, 13); a write that disturbed
    // its neighbours or another byte would change the count.
    EXPECT_EQ(Lit().size(), 10u);
    // Write mode 2 and the last bit mask stay; the read left plane 0 selected.
    EXPECT_EQ(plat::vga_reg(plat::VgaBlock::kGraphics, 0x05), 0x02);
    EXPECT_EQ(plat::vga_reg(plat::VgaBlock::kGraphics, 0x04), 0x00);
  }
}

// ---- 256-colour modes -----------------------------------------------------------------------

TEST_F(GraphLib, Mode13hIsOneByteAPixelInBankZero) {
  Use(VgaAdapter::kEt4000);  // the Tseng bank routines run but must select bank 0 only
  ASSERT_EQ(Set(0x13), 200);
  // Offset 199 * 320 + 319 = 63999 is the last pixel of the mode and still below 65536, so bank 0
  // covers the whole screen.
  WritePixel(199, 319, 201);
  EXPECT_EQ(plat::vga_last_out(0x3CD), 0x40);
  WritePixel(0, 0, 1);
  DrawVector(0, 319, 199, 0, 5);
  EXPECT_EQ(plat::vga_last_out(0x3CD), 0x40);
  EXPECT_EQ(plat::vga_ram(63999), 201);
  EXPECT_EQ(plat::vga_ram(0), 1);
  EXPECT_EQ(plat::vga_ram(319), 5);
  // ReadPixel stores two bytes, the colour and then a zero, so a caller must give it room for
  // both. The EEh filling shows that the second byte is really written.
  uint8_t px[2] = {0xEE, 0xEE};
  ReadPixel(199, 319, px);
  EXPECT_EQ(px[0], 201);
  EXPECT_EQ(px[1], 0);
}

struct Chip {
  VgaAdapter adapter;
  uint16_t request;
};
// The adapters on which request 480 gives 640x480 in 256 colours, one byte a pixel and 640 bytes a
// row. Plain VGA and EGA are left out because the request fails there.
const Chip kChips[] = {
    {VgaAdapter::kParadise, 480}, {VgaAdapter::kWesternDigital, 480}, {VgaAdapter::kAti, 480},
    {VgaAdapter::kEt3000, 480},   {VgaAdapter::kEt4000, 480},         {VgaAdapter::kTrident, 480},
    {VgaAdapter::kEverex, 480},
};

// Row 102, column 256 of a 640-column mode is offset 65536: the first byte of bank 1.
TEST_F(GraphLib, LinesCrossTheBankBoundaryInEveryChipsetMode) {
  for (const Chip& chip : kChips) {
    Use(chip.adapter);
    SCOPED_TRACE(static_cast<int>(chip.adapter));
    ASSERT_EQ(Set(chip.request), 480);
    ASSERT_EQ(info_[1], 640);
    // Same window offset 0 in banks 0 and 1.
    WritePixel(0, 0, 5);
    WritePixel(102, 256, 9);
    EXPECT_EQ(plat::vga_ram(0), 5);
    EXPECT_EQ(plat::vga_ram(65536), 9);
    uint8_t px[2] = {};
    // The last write left bank 1 in use, so this read gives 5 only if ReadPixel goes back to bank
    // 0; in bank 1 the same window offset holds 9.
    ReadPixel(0, 0, px);
    EXPECT_EQ(px[0], 5);

    // Along row 102 into bank 1.
    uint8_t along[13];
    for (int i = 0; i < 13; ++i) along[i] = static_cast<uint8_t>(20 + i);
    // The line starts at offset 65530: six pixels lie in bank 0 and the other seven in bank 1, so
    // the switch comes in the middle of the walk.
    PlotLine(102, 250, 102, 262, along);
    for (int i = 0; i < 13; ++i) EXPECT_EQ(plat::vga_ram(102 * 640 + 250 + i), along[i]) << i;
    // Upward from bank 1 back into bank 0: rows fall as columns grow.
    uint8_t up[16];
    for (int i = 0; i < 16; ++i) up[i] = static_cast<uint8_t>(100 + i);
    // The walk starts at offset 70400 and drops by 639 a step. Step 7 is at 65927, still in bank
    // 1, and step 8 at 65288, in bank 0, so this line crosses the boundary downwards.
    PlotLine(95, 15, 110, 0, up);  // walks from (110, 0)
    for (int i = 0; i < 16; ++i) EXPECT_EQ(plat::vga_ram(static_cast<uint32_t>((110 - i) * 640 + i)), up[i]) << i;

    uint8_t back[16] = {};
    // The ends are given in reverse, yet the values come back in the order they were plotted,
    // because the walk starts at the smaller column either way.
    ReadLine(102, 262, 102, 250, back);
    EXPECT_EQ(0, std::memcmp(back, along, 13));
    ReadLine(110, 0, 95, 15, back);
    EXPECT_EQ(0, std::memcmp(back, up, 16));
  }
}

TEST_F(GraphLib, Et4000ReachesTheLastBankOf1024By768) {
  Use(VgaAdapter::kEt4000);
  ASSERT_EQ(Set(768), 768);
  // Offset 767 * 1024 + 1023 = 786431 is the last byte of bank 11, the twelfth and highest bank
  // this mode needs.
  WritePixel(767, 1023, 42);
  EXPECT_EQ(plat::vga_ram(786431), 42);
  EXPECT_EQ(plat::vga_pixel(767, 1023), 42);
  uint8_t px[2] = {};
  ReadPixel(767, 1023, px);
  EXPECT_EQ(px[0], 42);
}

// ---- Line walk --------------------------------------------------------------------------------

struct Walk {
  int r1, c1, r2, c2;
  std::vector<Point> points;  // in walk order
};
// A walk has one point per step of the longer axis plus the start, and the shorter axis is cut
// down, not rounded. From (0, 0) to (2, 5) the row at column i is 2 * i / 5, giving 0, 0, 0, 1, 1,
// 2. With equal columns the walk starts at the second point given.
const Walk kWalks[] = {
    {10, 20, 10, 20, {{10, 20}}},
    {5, 9, 0, 9, {{0, 9}, {1, 9}, {2, 9}, {3, 9}, {4, 9}, {5, 9}}},
    {0, 0, 2, 5, {{0, 0}, {0, 1}, {0, 2}, {1, 3}, {1, 4}, {2, 5}}},
    {0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 2}}},
    {0, 3, 4, 0, {{4, 0}, {3, 0}, {2, 1}, {1, 2}, {0, 3}}},
    {7, 3, 7, 0, {{7, 0}, {7, 1}, {7, 2}, {7, 3}}},
    {3, 3, 0, 0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
};

TEST_F(GraphLib, LinesWalkFromTheSmallerColumnInBothFamilies) {
  for (uint16_t mode : {0x13, 0x12}) {
    for (const Walk& w : kWalks) {
      // The mode is set again for each walk to get an empty screen, because Lit() below counts all
      // non-zero pixels.
      ASSERT_GT(Set(mode), 0);
      SCOPED_TRACE("mode " + std::to_string(mode) + " line " + std::to_string(w.r1) + "," + std::to_string(w.c1) +
                   " to " + std::to_string(w.r2) + "," + std::to_string(w.c2));
      std::vector<uint8_t> values(w.points.size());
      // Values count from 1 so that no point is drawn in the invisible colour 0. The longest walk
      // has six points, which stays within the 16 colours of mode 12h.
      for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<uint8_t>(i + 1);
      PlotLine(static_cast<int16_t>(w.r1), static_cast<int16_t>(w.c1), static_cast<int16_t>(w.r2),
               static_cast<int16_t>(w.c2), values.data());
      for (size_t i = 0; i < w.points.size(); ++i)
        EXPECT_EQ(plat::vga_pixel(w.points[i].first, w.points[i].second), i + 1) << "point " << i;
      EXPECT_EQ(Lit().size(), w.points.size());
      // One byte more than the walk needs: it must still hold EEh afterwards, which shows that
      // ReadLine stores one byte a point and nothing beyond.
      std::vector<uint8_t> read(w.points.size() + 1, 0xEE);
      ReadLine(static_cast<int16_t>(w.r2), static_cast<int16_t>(w.c2), static_cast<int16_t>(w.r1),
               static_cast<int16_t>(w.c1), read.data());
      // Read with the ends given the other way round: the same walk, except that equal
      // columns start at the second point given, so the order turns.
      std::vector<uint8_t> want = values;
      // The line given as (5, 9) to (0, 9) is plotted from row 0 down. The read passes (0, 9)
      // first and so starts at row 5, returning 6, 5, 4, 3, 2, 1.
      if (w.c1 == w.c2) want.assign(values.rbegin(), values.rend());
      EXPECT_EQ(std::vector<uint8_t>(read.begin(), read.end() - 1), want);
      EXPECT_EQ(read.back(), 0xEE);
      // DrawVector walks the same points in one colour.
      ASSERT_GT(Set(mode), 0);
      DrawVector(static_cast<int16_t>(w.r1), static_cast<int16_t>(w.c1), static_cast<int16_t>(w.r2),
                 static_cast<int16_t>(w.c2), 3);
      const std::vector<Point> lit = Lit();
      // The same count together with colour 3 at each expected point means that no other pixel was
      // lit.
      EXPECT_EQ(lit.size(), w.points.size());
      for (const Point& p : w.points) EXPECT_EQ(plat::vga_pixel(p.first, p.second), 3);
    }
  }
}

// ---- Clipping ---------------------------------------------------------------------------------

TEST_F(GraphLib, DrawVectorWritesOnlyThePointsOnTheScreen) {
  struct Case {
    int r1, c1, r2, c2;
    std::vector<Point> lit;
  };
  auto diagonal = [](int r, int c, int n) {
    std::vector<Point> v;
    for (int i = 0; i < n; ++i) v.push_back({r + i, c + i});
    return v;
  };
  std::vector<Point> right_edge;
  for (int c = 310; c < 320; ++c) right_edge.push_back({5, c});
  // The first line has 31 points, of which the 10 with negative coordinates are dropped. The last
  // line does cross the screen's columns, but its rows start at 200, one below the last, so
  // nothing may appear.
  const Case cases[] = {
      {-10, -10, 20, 20, diagonal(0, 0, 21)},
      {5, 310, 5, 330, right_edge},              // no wrap onto row 6
      {190, 0, 210, 20, diagonal(190, 0, 10)},
      {-5, 100, -1, 104, {}},
      {200, -3, 202, 400, {}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Set(0x13), 200);
    DrawVector(static_cast<int16_t>(c.r1), static_cast<int16_t>(c.c1), static_cast<int16_t>(c.r2),
               static_cast<int16_t>(c.c2), 4);
    EXPECT_EQ(Lit(), c.lit) << c.r1 << "," << c.c1 << " to " << c.r2 << "," << c.c2;
  }
}

// A start above the screen has a negative offset (bank -1, which these chips' routines
// ignore): the walk must select bank 0 once it reaches the screen, whatever bank the
// hardware held before.
TEST_F(GraphLib, ClippedVectorFromANegativeOffsetSelectsBankZeroOnTheScreen) {
  for (VgaAdapter a : {VgaAdapter::kAti, VgaAdapter::kEverex, VgaAdapter::kTrident, VgaAdapter::kParadise}) {
    Use(a);
    SCOPED_TRACE(static_cast<int>(a));
    ASSERT_EQ(Set(480), 480);
    // Offset 200 * 640 = 128000 lies between 65536 and 131071, which is bank 1.
    WritePixel(200, 0, 1);  // leaves bank 1 selected
    // The first three points lie above the screen, and the first visible one is (0, 3) at offset
    // 3. With bank 1 still selected it would land at 65539 instead, which is row 102, column 259.
    DrawVector(-3, 0, 3, 6, 9);
    const std::vector<Point> want = {{0, 3}, {1, 4}, {2, 5}, {3, 6}, {200, 0}};
    std::vector<Point> lit;
    for (int r = 0; r < 480; ++r)
      for (int c = 0; c < 640; ++c)
        if (plat::vga_ram(static_cast<uint32_t>(r * 640 + c))) lit.push_back({r, c});
    EXPECT_EQ(lit, want);
    EXPECT_EQ(plat::vga_ram(3), 9);
  }
}

// ---- Palettes ---------------------------------------------------------------------------------

TEST_F(GraphLib, Palette256LoadsEveryDacRegisterInSixBits) {
  ASSERT_EQ(Set(0x13), 200);
  std::vector<uint8_t> table(256 * 3);
  for (int i = 0; i < 256; ++i) {
    table[3 * i] = static_cast<uint8_t>(i);
    table[3 * i + 1] = static_cast<uint8_t>(255 - i);
    // The product wraps at 256, for example 37 * 7 = 259 becomes 3. The three components run
    // differently, so swapped colours would be noticed.
    table[3 * i + 2] = static_cast<uint8_t>(i * 7);
  }
  WritePalette(table.data());
  for (int i = 0; i < 256; ++i) {
    uint8_t rgb[3];
    plat::vga_dac(i, rgb);
    ASSERT_EQ(rgb[0], table[3 * i] >> 2) << i;
    ASSERT_EQ(rgb[1], table[3 * i + 1] >> 2) << i;
    ASSERT_EQ(rgb[2], table[3 * i + 2] >> 2) << i;
  }
  // The DAC holds six bits a component, so each byte loses its low two: 252 becomes 63, 128
  // becomes 32 and 4 becomes 1.
  const uint8_t entry[3] = {252, 128, 4};
  WritePaletteIndex(entry, 200);
  uint8_t rgb[3];
  plat::vga_dac(200, rgb);
  EXPECT_EQ(rgb[0], 63);
  EXPECT_EQ(rgb[1], 32);
  EXPECT_EQ(rgb[2], 1);
  // The neighbouring register must keep the value from the full table, so setting one index may
  // not spill into the next.
  plat::vga_dac(201, rgb);
  EXPECT_EQ(rgb[0], 201 >> 2);
}

TEST_F(GraphLib, Mode12hPaletteReachesDacZeroToFifteenThroughEachColour) {
  ASSERT_EQ(Set(0x12), 480);
  // The table for this mode has 16 entries, so DAC register 16 is the first that must stay as it
  // was.
  uint8_t before[3];
  plat::vga_dac(16, before);
  std::vector<uint8_t> table(16 * 3);
  for (int i = 0; i < 48; ++i) table[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 5);
  WritePalette(table.data());
  for (int c = 0; c < 16; ++c) {
    // A planar colour reaches the DAC through the attribute palette, whose usual BIOS setting does
    // not map all colours to their own number. Loading the DAC alone would not be enough; colour c
    // must also be pointed at register c.
    EXPECT_EQ(plat::vga_dac_index(c), c) << "colour " << c;
    uint8_t rgb[3];
    plat::vga_dac(c, rgb);
    EXPECT_EQ(rgb[0], table[3 * c] >> 2);
    EXPECT_EQ(rgb[2], table[3 * c + 2] >> 2);
  }
  uint8_t after[3];
  plat::vga_dac(16, after);
  EXPECT_EQ(0, std::memcmp(before, after, 3));
}

TEST_F(GraphLib, EgaPaletteBuildsRgbRGBValues) {
  struct Case {
    uint8_t r, g, b, value;
  };
  // The top two bits of each component are used. Bit 7 sets 04h, 02h or 01h for red, green or
  // blue, and bit 6 sets 20h, 10h or 08h. So 255, 0, 64 gives 04h + 20h + 08h = 2Ch.
  const Case cases[] = {
      {255, 0, 64, 0x2C}, {0, 0, 0, 0x00},  {255, 255, 255, 0x3F}, {128, 0, 0, 0x04},
      {64, 0, 0, 0x20},   {0, 128, 0, 0x02}, {0, 64, 0, 0x10},      {0, 0, 192, 0x09},
  };
  for (VgaAdapter a : {VgaAdapter::kVga, VgaAdapter::kEga}) {
    Use(a);
    ASSERT_EQ(Set(0x10), 350);
    std::vector<uint8_t> table(16 * 3, 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
      table[3 * i] = cases[i].r;
      table[3 * i + 1] = cases[i].g;
      table[3 * i + 2] = cases[i].b;
    }
    WritePalette(table.data());
    for (size_t i = 0; i < std::size(cases); ++i)
      EXPECT_EQ(plat::vga_palette_reg(static_cast<int>(i)), cases[i].value) << i;
    // The table is zero past the listed cases, so a zero in the last register shows that the load
    // went through all 16 entries.
    EXPECT_EQ(plat::vga_palette_reg(15), 0);
  }
}

// A mode the library has no routines for must not be drawn in with the last mode's.
TEST_F(GraphLib, ModesWithoutRoutinesDrawNothing) {
  ASSERT_EQ(Set(0x12), 480);
  ASSERT_EQ(Set(0x29), 600);  // the plain VGA's BIOS keeps 12h
  ASSERT_EQ(plat::vga_mode(), 0x12);
  // The adapter is still in 12h, so routines left over from that mode would light pixels here and
  // Lit() would find them.
  DrawVector(0, 0, 10, 10, 15);
  WritePixel(3, 3, 15);
  EXPECT_TRUE(Lit().empty());
}

}  // namespace
