// The toolkit's input layer with a mouse: GETINPUT's motion thresholds, event
// kinds and the kept release, and the mouse driver wrappers. The presence statics
// live once per process, so the test without a mouse has an executable of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KX_TOOLS/kx_tools.h"
#include "platform/headless.h"
#include "platform/mouse.h"

namespace {

using plat::Headless;
using plat::MouseRegs;

// A stand-in driver that gives scripted counts, one round (two 06h calls and one
// 0Bh call, as GETINPUT makes them) at a time; no counts once the rounds are used.
struct Round {
  int16_t left, right, h, v;
};
class ScriptedDriver {
 public:
  explicit ScriptedDriver(std::vector<Round> rounds) : rounds_(std::move(rounds)) {
    plat::set_mouse_driver([this](MouseRegs& r) { Answer(r); });
  }
  ~ScriptedDriver() { plat::set_mouse_driver(nullptr); }
  size_t used() const { return next_; }
  int resets() const { return resets_; }
  void Add(std::vector<Round> more) { rounds_.insert(rounds_.end(), more.begin(), more.end()); }

 private:
  void Answer(MouseRegs& r) {
    Round cur = next_ < rounds_.size() ? rounds_[next_] : Round{0, 0, 0, 0};
    switch (r.ax) {
      case 0x00:
        ++resets_;
        r.ax = 0xFFFF;
        r.bx = 2;
        break;
      case 0x06:
        r.bx = static_cast<uint16_t>(r.bx == 0 ? cur.left : cur.right);
        break;
      case 0x0B:
        r.cx = static_cast<uint16_t>(cur.h);
        r.dx = static_cast<uint16_t>(cur.v);
        if (next_ < rounds_.size()) ++next_;
        break;
      default:
        break;
    }
  }
  std::vector<Round> rounds_;
  size_t next_ = 0;
  int resets_ = 0;
};

struct Input {
  int16_t key = -9, kind = -9, h = -9, v = -9;
};
Input Get(int sensitivity) {
  Input in;
  GETINPUT(&in.key, &in.kind, &in.h, &in.v, static_cast<int16_t>(sensitivity));
  return in;
}

// First in the file: M_EXIST's answer is kept for the process.
TEST(MouseExist, ResetsTheDriverOnceAndKeepsTheAnswer) {
  Headless h;
  ScriptedDriver d({});
  EXPECT_EQ(M_EXIST(), 1);
  EXPECT_EQ(M_EXIST(), 1);
  EXPECT_EQ(d.resets(), 1);
}

TEST(GetInput, MotionSumsAgainstTheSensitivity) {
  struct Case {
    const char* name;
    int sensitivity;
    std::vector<Round> rounds;
    size_t rounds_used;
    int h, v;
  } cases[] = {
      {"4, 4, 4 passes 10 on the third round", 10, {{0, 0, 4, 0}, {0, 0, 4, 0}, {0, 0, 4, 0}}, 3, 1, 0},
      {"-11 at once", 10, {{0, 0, -11, 0}}, 1, -1, 0},
      {"negative sensitivity is its absolute value", -10, {{0, 0, 6, 0}, {0, 0, 5, 0}}, 2, 1, 0},
      {"exactly the sensitivity is not past it", 10, {{0, 0, 10, 0}, {0, 0, 1, 0}}, 2, 1, 0},
      {"vertical down", 16, {{0, 0, 0, 16}, {0, 0, 0, 16}}, 2, 0, 1},
      {"vertical up", 16, {{0, 0, 0, -17}}, 1, 0, -1},
      {"horizontal wins a round with both", 10, {{0, 0, 11, -40}}, 1, 1, 0},
      {"back and forth cancels", 10, {{0, 0, 8, 0}, {0, 0, -8, 0}, {0, 0, 8, 0}, {0, 0, 3, 0}}, 4, 1, 0},
  };
  for (const Case& c : cases) {
    Headless h;
    ScriptedDriver d(c.rounds);
    Input in = Get(c.sensitivity);
    EXPECT_EQ(in.h, c.h) << c.name;
    EXPECT_EQ(in.v, c.v) << c.name;
    EXPECT_EQ(in.kind, 0) << c.name;
    EXPECT_EQ(in.key, 0) << c.name;
    EXPECT_EQ(d.used(), c.rounds_used) << c.name;
    // The sums start again from 0 after a move: 10 more is not enough, 1 after it is.
    auto s16 = [](int x) { return static_cast<int16_t>(x); };
    d.Add({{0, 0, s16(10 * c.h), s16(10 * c.v)}, {0, 0, s16(c.h), s16(c.v)}});
    in = Get(10);
    EXPECT_EQ(d.used(), c.rounds_used + 2) << c.name;
    EXPECT_EQ(in.h + in.v, c.h + c.v) << c.name;
  }
}

TEST(GetInput, SmallMotionIsKeptForLaterCalls) {
  Headless h;
  ScriptedDriver d({{0, 0, 6, 0}});
  h.keys("k");
  Input in = Get(10);
  EXPECT_EQ(in.kind, 0);
  EXPECT_EQ(in.key, 'k');
  d.Add({{0, 0, 5, 0}});
  in = Get(10);
  EXPECT_EQ(in.h, 1) << "6 from the earlier call plus 5";
}

TEST(GetInput, ReleasesAsKindTwo) {
  struct Case {
    Round round;
    int key;
  } cases[] = {{{1, 0, 0, 0}, 0}, {{0, 1, 0, 0}, 1}, {{3, 0, 0, 0}, 0}, {{1, 1, 0, 0}, 0}};
  for (const Case& c : cases) {
    Headless h;
    ScriptedDriver d({c.round});
    Input in = Get(10);
    EXPECT_EQ(in.kind, 2);
    EXPECT_EQ(in.key, c.key);
    EXPECT_EQ(in.h, 0);
    EXPECT_EQ(in.v, 0);
  }
}

// Mended fault: a release read in the same round as a motion that returns is kept
// for the next call instead of being lost with the driver's cleared count.
TEST(GetInput, ReleaseInTheRoundOfAMoveComesNext) {
  Headless h;
  ScriptedDriver d({{1, 0, 12, 0}});
  Input in = Get(10);
  EXPECT_EQ(in.h, 1);
  EXPECT_EQ(in.kind, 0);
  in = Get(10);
  EXPECT_EQ(in.kind, 2);
  EXPECT_EQ(in.key, 0);
  EXPECT_EQ(in.h, 0);
  ScriptedDriver d2({{0, 1, 0, -20}});
  in = Get(10);
  EXPECT_EQ(in.v, -1);
  in = Get(10);
  EXPECT_EQ(in.kind, 2);
  EXPECT_EQ(in.key, 1);
}

TEST(GetInput, KeysAndTheRealDriver) {
  Headless h;
  h.ext(59).key(13).click(1, 5, 5).key(27).move(7, 5).move(7, 7).click(0, 7, 7);
  struct Expect {
    int kind, key, h, v;
  } expect[] = {{1, 59, 0, 0}, {0, 13, 0, 0}, {2, 1, 0, 0}, {0, 27, 0, 0}, {0, 0, 0, 1}, {0, 0, 1, 0}, {2, 0, 0, 0}};
  for (const Expect& e : expect) {
    Input in = Get(10);
    EXPECT_EQ(in.kind, e.kind);
    EXPECT_EQ(in.key, e.key);
    EXPECT_EQ(in.h, e.h);
    EXPECT_EQ(in.v, e.v);
  }
  EXPECT_THROW(Get(10), plat::ScriptExhausted);
}

TEST(MouseWrappers, DriverCalls) {
  Headless h;
  M_EXIST();
  M_RESET();
  M_CURSET(79, 24);
  int16_t ax = 3, bx = 0, cx = 0, dx = 0;
  M_STATUS(&ax, &bx, &cx, &dx);
  EXPECT_EQ(cx, 632);
  EXPECT_EQ(dx, 192);
  EXPECT_EQ(bx, 0);

  M_SETLIM(10, 20, 5, 8);
  ax = 3;
  M_STATUS(&ax, &bx, &cx, &dx);
  EXPECT_EQ(cx, 160);
  EXPECT_EQ(dx, 64);

  M_CURSHO(1);
  EXPECT_TRUE(plat::mouse_pointer_visible());
  M_CURSHO(7);   // not a flag any caller passes: nothing happens
  EXPECT_TRUE(plat::mouse_pointer_visible());
  M_CURSHO(0);
  EXPECT_FALSE(plat::mouse_pointer_visible());

  // Releases and motion through the real driver model.
  plat::mouse_feed({plat::MouseEvent::Move, 0, 6, 12});
  plat::mouse_feed({plat::MouseEvent::Press, 1, 6, 15});
  plat::mouse_feed({plat::MouseEvent::Release, 1, 7, 15});
  ax = 3;
  M_STATUS(&ax, &bx, &cx, &dx);
  ax = 3;
  M_STATUS(&ax, &bx, &cx, &dx);
  EXPECT_EQ(bx, 2);
  int16_t left, right, hm, vm;
  M_RETURN(&left, &right, &hm, &vm);   // the release is applied on the first of its calls
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, 1);
  EXPECT_EQ(hm, 24);
  EXPECT_EQ(vm, 16);
  ax = 6;
  bx = 1;
  M_STATUS(&ax, &bx, &cx, &dx);
  EXPECT_EQ(bx, 0) << "M_RETURN's read cleared the count";
  M_RETURN(&left, &right, &hm, &vm);
  EXPECT_EQ(hm, 0);
  EXPECT_EQ(vm, 0);
}

TEST(MouseWrappers, ReleasePositionThroughStatus) {
  Headless h;
  M_EXIST();
  plat::mouse_feed({plat::MouseEvent::Press, 0, 12, 40});
  plat::mouse_feed({plat::MouseEvent::Release, 0, 12, 41});
  int16_t ax = 3, bx = 0, cx = 0, dx = 0;
  M_STATUS(&ax, &bx, &cx, &dx);
  EXPECT_EQ(bx, 1) << "a quick click is still seen as held";
  ax = 6;
  bx = 0;
  M_STATUS(&ax, &bx, &cx, &dx);
  EXPECT_EQ(bx, 1);
  EXPECT_EQ(cx / 8, 41);
  EXPECT_EQ(dx / 8, 12);
}

}  // namespace
