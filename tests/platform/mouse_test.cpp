// The int 33h model: reset and presence, the pointer counter, positions in 8 units
// a cell, limits, held buttons, release counts and positions, motion in mickeys,
// and one pending event applied per driver call.
#include <gtest/gtest.h>

#include "platform/headless.h"
#include "platform/mouse.h"
#include "platform/screen_backend.h"
#include "platform/video.h"

namespace {

using plat::MouseEvent;
using plat::MouseRegs;

MouseRegs Call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  MouseRegs r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  plat::mouse_int33(r);
  return r;
}

void Feed(MouseEvent::Type t, int button, int row, int col) {
  plat::mouse_feed(MouseEvent{t, static_cast<uint8_t>(button), static_cast<int16_t>(row),
                              static_cast<int16_t>(col)});
}

TEST(MouseDriver, ResetReportsPresenceAndRestoresDefaults) {
  plat::Headless h;
  MouseRegs r = Call(0x00);
  EXPECT_EQ(r.ax, 0xFFFF);
  EXPECT_EQ(r.bx, 2);
  r = Call(0x03);
  EXPECT_EQ(r.bx, 0);
  EXPECT_EQ(r.cx, 320);
  EXPECT_EQ(r.dx, 96);
  EXPECT_FALSE(plat::mouse_pointer_visible());
  EXPECT_EQ(Call(0x21).ax, 0xFFFF);
}

TEST(MouseDriver, AbsentDriverLeavesRegistersAlone) {
  plat::Headless h(false);
  MouseRegs r = Call(0x00, 7, 8, 9);
  EXPECT_EQ(r.ax, 0);
  EXPECT_EQ(r.bx, 7);
  r = Call(0x03, 1, 2, 3);
  EXPECT_EQ(r.bx, 1);
  EXPECT_EQ(r.cx, 2);
  EXPECT_EQ(r.dx, 3);
}

TEST(MouseDriver, ShowHideCounter) {
  plat::Headless h;
  Call(0x00);
  struct Step {
    uint16_t fn;
    bool visible;
  } steps[] = {{0x01, true}, {0x01, true}, {0x02, false}, {0x02, false}, {0x01, false}, {0x01, true}};
  for (const Step& s : steps) {
    Call(s.fn);
    EXPECT_EQ(plat::mouse_pointer_visible(), s.visible);
  }
}

TEST(MouseDriver, PositionAndLimits) {
  plat::Headless h;
  Call(0x00);
  struct Case {
    uint16_t fn, cx, dx;
    int x, y;   // position after the call
  } cases[] = {
      {0x04, 632, 192, 632, 192},   // the last cell (79, 24)
      {0x04, 13, 21, 8, 16},        // text mode keeps whole cells
      {0x07, 80, 160, 80, 16},      // columns 10-20: x moved inside
      {0x08, 40, 24, 80, 24},       // rows 3-5 given reversed: swapped, y moved inside
      {0x04, 0, 400, 80, 40},       // a set position stays inside the limits
      {0x04, 639, 0, 160, 24},
  };
  for (const Case& c : cases) {
    Call(c.fn, 0, c.cx, c.dx);
    MouseRegs r = Call(0x03);
    EXPECT_EQ(r.cx, c.x) << c.fn;
    EXPECT_EQ(r.dx, c.y) << c.fn;
  }
}

TEST(MouseDriver, ButtonsReleasesAndTheirPositions) {
  plat::Headless h;
  Call(0x00);
  Feed(MouseEvent::Press, 0, 5, 10);
  EXPECT_EQ(Call(0x03).bx, 1);
  Feed(MouseEvent::Press, 1, 5, 11);
  EXPECT_EQ(Call(0x03).bx, 3);
  Feed(MouseEvent::Release, 0, 6, 12);
  Feed(MouseEvent::Press, 0, 7, 13);
  Feed(MouseEvent::Release, 0, 8, 14);
  Call(0x03);
  Call(0x03);
  MouseRegs r = Call(0x06, 0);   // applies the last release first
  EXPECT_EQ(r.ax, 2);            // the right button is still down
  EXPECT_EQ(r.bx, 2);
  EXPECT_EQ(r.cx, 14 * 8);
  EXPECT_EQ(r.dx, 8 * 8);
  EXPECT_EQ(Call(0x06, 0).bx, 0);   // the read cleared the count
  Feed(MouseEvent::Release, 1, 0, 79);
  r = Call(0x06, 1);
  EXPECT_EQ(r.bx, 1);
  EXPECT_EQ(r.cx, 632);
  EXPECT_EQ(r.dx, 0);
  EXPECT_EQ(r.ax, 0);
}

TEST(MouseDriver, MotionInMickeys) {
  plat::Headless h;
  Call(0x00);
  Feed(MouseEvent::Move, 0, 10, 10);   // the first report only places the pointer
  EXPECT_EQ(Call(0x0B).cx, 0);
  Feed(MouseEvent::Move, 0, 10, 13);
  Feed(MouseEvent::Move, 0, 8, 12);
  EXPECT_EQ(plat::mouse_pending(), 1) << "moves in a row are one event";
  Call(0x03);
  MouseRegs r = Call(0x0B);
  EXPECT_EQ(static_cast<int16_t>(r.cx), 16);    // 2 cells right: 8 mickeys a cell
  EXPECT_EQ(static_cast<int16_t>(r.dx), -32);   // 2 cells up: 16 mickeys a cell
  r = Call(0x0B);
  EXPECT_EQ(r.cx, 0);
  EXPECT_EQ(r.dx, 0);
  // Motion counts even where the limits hold the pointer still.
  Call(0x07, 0, 0, 0);
  Feed(MouseEvent::Move, 0, 8, 20);
  r = Call(0x0B);
  EXPECT_EQ(static_cast<int16_t>(r.cx), 64);
  EXPECT_EQ(Call(0x03).cx, 0);
}

// A press and its release that arrive together are seen as held for one call.
TEST(MouseDriver, OnePendingEventPerCall) {
  plat::Headless h;
  Call(0x00);
  Feed(MouseEvent::Press, 0, 3, 3);
  Feed(MouseEvent::Release, 0, 3, 3);
  EXPECT_EQ(plat::mouse_pending(), 2);
  EXPECT_EQ(Call(0x03).bx, 1);
  EXPECT_EQ(plat::mouse_pending(), 1);
  EXPECT_EQ(Call(0x03).bx, 0);
  EXPECT_EQ(Call(0x06, 0).bx, 1);
}

TEST(MouseDriver, PointerFollowsTheLimitsNotTheTerminal) {
  plat::Headless h;
  Call(0x00);
  Call(0x01);
  Call(0x08, 0, 40, 160);
  Feed(MouseEvent::Move, 0, 24, 30);
  Call(0x03);
  int row, col;
  plat::mouse_pointer_cell(row, col);
  EXPECT_EQ(row, 20);
  EXPECT_EQ(col, 30);
  // The pointer is the terminal's overlay: the cell under it keeps its attribute.
  EXPECT_TRUE(plat::mouse_pointer_visible());
  EXPECT_EQ(plat::video_memory()[plat::cell_offset(0, 20, 30) + 1], 0x07);
}

// A loop that only reads the driver (waiting for a release) also waits now and
// then rather than spinning, and fails once the script has run out.
TEST(MouseDriver, ReadingLoopWaitsAndEndsWithTheScript) {
  plat::Headless h;
  Call(0x00);
  int64_t start = h.now_ms();
  for (int i = 0; i < 40; ++i) Call(0x03);
  EXPECT_GT(h.now_ms(), start) << "polling the driver never waited";
  EXPECT_THROW(
      for (;;) Call(0x03),
      plat::ScriptExhausted);
}

}  // namespace
